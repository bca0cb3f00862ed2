// Runs inside the real window: the credential commands against whatever store the session offers.
const host = window.__TARVEL_HOST__;
const run = (cmd, args) => host.invoke(cmd, args).then((r) => ({ ok: r }), (e) => ({ error: String(e) }));
return {
  set: await run("set_secret", { name: "session-token", value: "geheim-123" }),
  get: await run("get_secret", { name: "session-token" }),
  delete: await run("delete_secret", { name: "session-token" }),
  gone: await run("get_secret", { name: "session-token" }),
  badName: await run("get_secret", { name: "../etc" }),
};

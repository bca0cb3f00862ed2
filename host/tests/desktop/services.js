// Runs inside the real window (TARVEL_HOST_TEST_SCRIPT) for the host-services checks: the update
// sequence the interface runs at start, desktop notifications and sound cues.
const host = window.__TARVEL_HOST__;
const seen = {};
const text = (e) => (typeof e === "string" ? e : String(e));
// Let the interface finish its boot first, as the interface's own check would.
const started = Date.now();
while (document.documentElement.dataset.engine !== "ready" && Date.now() - started < 30000)
  await new Promise((r) => setTimeout(r, 100));

seen.offer = await host.invoke("plugin:updater|check").catch((e) => "error: " + text(e));
if (seen.offer && typeof seen.offer === "object") {
  // The interface runs its own check after the first screen; while that one installs, ours waits.
  for (let tries = 0; tries < 300; tries++) {
    seen.install = await host.invoke("plugin:updater|download_and_install").then(() => "installed", text);
    if (!/already being downloaded or installed/.test(seen.install)) break;
    await new Promise((r) => setTimeout(r, 100));
  }
  // A good update ends this process here: the restart runs the new executable.
  if (seen.install === "installed") await host.invoke("plugin:process|restart");
}
seen.stillRunning = await host.invoke("plugin:app|version");

seen.permission = Notification.permission;
seen.requested = await Notification.requestPermission();
new Notification("Nieuwe mail", { body: "Van An de Vries" });

// A sound cue goes through the host (never a media element in the web view, which can hang the
// web process while a cold media registry is built). Without a sound device the host says so.
seen.sound = await Promise.race([
  host
    .invoke("play_sound", { tones: [{ wave: "sine", from: 988, duration: 0.05, peak: 0.01 }] })
    .then(() => "played", (e) => text(e)),
  new Promise((r) => setTimeout(() => r("no answer"), 5000)),
]);
return seen;

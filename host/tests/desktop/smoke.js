// Runs inside the real window after boot (TARVEL_HOST_TEST_SCRIPT); the shell script prepends
// `const SAVE_PATH = ..., MARKER_PATH = ...;`. Returns what it saw as JSON.
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const host = window.__TARVEL_HOST__;
const seen = { origin: location.origin, hasHost: typeof host === "object" };
if (!host) return seen;

const started = Date.now();
while (document.documentElement.dataset.engine !== "ready" && Date.now() - started < 30000) await sleep(100);
seen.engine = document.documentElement.dataset.engine ?? null;

seen.version = await host.invoke("plugin:app|version");
// Every file of the interface arrives typed; a style sheet without its type would be dropped.
seen.styles = [...document.styleSheets].reduce((n, sheet) => n + sheet.cssRules.length, 0);
seen.serviceOrigin = host.serviceOrigin;
seen.unknown = await host.invoke("plugin:fs|read_file", { path: "/etc/passwd" }).then(() => "resolved", String);

// save_file writes only where the save dialog just pointed (the test mode accepts the suggestion).
const choose = (path) => host.invoke("plugin:dialog|save", { options: { defaultPath: path } });
const bytes = [0, 1, 2, 10, 13, 127, 128, 200, 254, 255];
seen.notChosen = await host.invoke("save_file", { path: SAVE_PATH, contents: bytes }).then(() => "resolved", String);
seen.chosen = await choose(SAVE_PATH);
seen.save = await host.invoke("save_file", { path: SAVE_PATH, contents: bytes });
await choose(SAVE_PATH + ".bad");
seen.badSave = await host.invoke("save_file", { path: SAVE_PATH + ".bad", contents: [1, 256] }).then(() => "resolved", String);

// The interface's policy refuses inline scripts.
window.__inlineRan = false;
const inline = document.createElement("script");
inline.textContent = "window.__inlineRan = true;";
document.head.append(inline);
seen.inlineScript = window.__inlineRan ? "ran" : "blocked";
inline.remove();

// Outside addresses leave through the opener; the window keeps the interface.
location.href = "https://example.org/outside?from=location";
await sleep(1000);
const link = Object.assign(document.createElement("a"), { href: "https://example.org/blank-link", target: "_blank", textContent: "x" });
document.body.append(link);
link.click();
link.remove();
const clickLink = (attrs, init, cancel) => {
  const a = Object.assign(document.createElement("a"), { textContent: "x", ...attrs });
  if (cancel) a.addEventListener("click", (e) => e.preventDefault());
  document.body.append(a);
  a.dispatchEvent(new MouseEvent("click", { bubbles: true, cancelable: true, button: 0, ...init }));
  a.remove();
};
clickLink({ href: "mailto:team@example.org" }, { ctrlKey: true });
clickLink({ href: "mailto:plain@example.org" }, {});
clickLink({ href: "https://example.org/cancelled", target: "_blank" }, {}, true);
clickLink({ href: "file:///tmp/x.txt", target: "_blank" }, {});
await sleep(1000);
seen.urlAfterOutside = location.href;
seen.hostAfterOutside = window.__TARVEL_HOST__ === host;

// Native dialogs (the test mode presses the first button): confirm blocks and answers.
seen.confirm = window.confirm("Alle instellingen terugzetten?");
seen.alert = window.alert("Opgeslagen") ?? "returned";
seen.message = await host.invoke("plugin:dialog|message", { message: "Doorgaan?", buttons: "OkCancel", kind: "warning" });
localStorage.setItem("tarvel-desktop-test", "kept");
// Preferences written now must be applied at the next start.
localStorage.setItem("tarvel-settings", JSON.stringify({
  state: { locale: "en", appearance: { theme: "dark", density: "compact", accentColor: "#f97316", sidebarCollapsed: false } },
  version: 17,
}));
seen.databaseWrite = await new Promise((resolve) => {
  const open = indexedDB.open("tarvel-desktop-test", 1);
  open.onupgradeneeded = () => open.result.createObjectStore("kv");
  open.onerror = () => resolve(String(open.error));
  open.onsuccess = () => {
    const tx = open.result.transaction("kv", "readwrite");
    tx.objectStore("kv").put("kept", "probe");
    tx.oncomplete = () => { open.result.close(); resolve("ok"); };
    tx.onerror = () => resolve(String(tx.error));
  };
});

// "Tabblad" of an attachment: the host shows the file in a window of its own (a 1x1 PNG here);
// a document type is refused there (the interface sends those as text).
const PNG = [...atob("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==")].map((c) => c.charCodeAt(0));
seen.fileWindow = await host.invoke("open_file_window", { title: "foto-bijlage.png", type: "image/png", contents: PNG }).catch(String);
seen.fileWindowHtml = await host.invoke("open_file_window", { title: "brief.html", type: "text/html", contents: [60] }).then(() => "resolved", String);

// Hand-off from a second start: listen, tell the shell script we are ready, wait.
let gotLink;
const linked = new Promise((resolve) => (gotLink = resolve));
await host.listen("deep-link://new-url", (event) => gotLink(event.payload));
await choose(MARKER_PATH);
await host.invoke("save_file", { path: MARKER_PATH, contents: [49] });
seen.deepLink = await Promise.race([linked, sleep(20000).then(() => "timeout")]);
seen.title = document.title;
return seen;

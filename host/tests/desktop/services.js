// Runs inside the real window (TARVEL_HOST_TEST_SCRIPT) for the host-services checks: the update
// sequence the interface runs at start, desktop notifications and sound without a click.
const host = window.__TARVEL_HOST__;
const seen = {};
const text = (e) => (typeof e === "string" ? e : String(e));
// Let the interface finish its boot first, as the interface's own check would.
const started = Date.now();
while (document.documentElement.dataset.engine !== "ready" && Date.now() - started < 30000)
  await new Promise((r) => setTimeout(r, 100));

seen.offer = await host.invoke("plugin:updater|check").catch((e) => "error: " + text(e));
if (seen.offer && typeof seen.offer === "object") {
  seen.install = await host.invoke("plugin:updater|download_and_install").then(() => "installed", text);
  // A good update ends this process here: the restart runs the new executable.
  if (seen.install === "installed") await host.invoke("plugin:process|restart");
}
seen.stillRunning = await host.invoke("plugin:app|version");

seen.permission = Notification.permission;
seen.requested = await Notification.requestPermission();
new Notification("Nieuwe mail", { body: "Van An de Vries" });

// A short silent WAV; only a refusal for want of a click counts as a failure here. Played in the
// first run only: a later window may wait on the sound device the previous one still holds.
if (seen.offer !== null) return seen;
const samples = 800;
const wav = new DataView(new ArrayBuffer(44 + samples));
const put = (o, s) => [...s].forEach((c, i) => wav.setUint8(o + i, c.charCodeAt(0)));
put(0, "RIFF"); wav.setUint32(4, 36 + samples, true); put(8, "WAVEfmt ");
wav.setUint32(16, 16, true); wav.setUint16(20, 1, true); wav.setUint16(22, 1, true);
wav.setUint32(24, 8000, true); wav.setUint32(28, 8000, true); wav.setUint16(32, 1, true); wav.setUint16(34, 8, true);
put(36, "data"); wav.setUint32(40, samples, true);
for (let i = 0; i < samples; i++) wav.setUint8(44 + i, 128);
const audio = new Audio(URL.createObjectURL(new Blob([wav.buffer], { type: "audio/wav" })));
seen.audio = await Promise.race([
  audio.play().then(() => "played", (e) => e.name),
  new Promise((r) => setTimeout(() => r("pending"), 3000)),
]);
await new Promise((r) => setTimeout(r, 500));
return seen;

#!/usr/bin/env bash
# Desktop smoke test: starts the real host executable (embedded interface, real WebKitGTK window)
# under Xvfb, drives it through its test hooks and checks what it did. Screenshot in test-artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bin=${TARVEL_HOST_BIN:-build/native/host/tarvel}

if [ "${1:-}" != "--inside-xvfb" ]; then
  [ -x "$bin" ] || { echo "desktop test: $bin is missing (build it first)" >&2; exit 1; }
  [ -f web/dist-desktop/index.html ] || echo "desktop test: warning: web/dist-desktop is missing; the executable may embed no interface" >&2
  exec xvfb-run -a -s "-screen 0 1400x900x24" "$0" --inside-xvfb
fi

work=$(mktemp -d /tmp/tarvel-desktop.XXXXXX)
mkdir -p test-artifacts "$work/xdg-data" "$work/xdg-config" "$work/run"
chmod 700 "$work/run"
export XDG_DATA_HOME=$work/xdg-data XDG_CONFIG_HOME=$work/xdg-config XDG_RUNTIME_DIR=$work/run
export WEBKIT_DISABLE_COMPOSITING_MODE=1 LIBGL_ALWAYS_SOFTWARE=1
export TARVEL_HOST_TEST_OPENER=$work/opened.txt TARVEL_HOST_TEST_DIALOG_BUTTON=0
data=$work/data
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

wait_for() {  # file, seconds
  for _ in $(seq 1 $(($2 * 10))); do
    [ -s "$1" ] && return 0
    [ -n "$pid" ] && ! kill -0 "$pid" 2>/dev/null && break
    sleep 0.1
  done
  echo "desktop test: timed out waiting for $(basename "$1")" >&2
  [ -f "$work/host.log" ] && sed 's/^/  host: /' "$work/host.log" >&2
  return 1
}

echo "desktop test: first start (boot, bridge, save_file, outside navigation, dialogs, hand-off)"
printf 'const SAVE_PATH = %s, MARKER_PATH = %s;\n' "\"$work/saved.bin\"" "\"$work/ready\"" >"$work/smoke.js"
cat host/tests/desktop/smoke.js >>"$work/smoke.js"
TARVEL_HOST_TEST_SCRIPT=$work/smoke.js TARVEL_HOST_TEST_RESULT=$work/result.json \
  TARVEL_HOST_TEST_SCREENSHOT=$root/test-artifacts/desktop-window.png \
  "$bin" --data-dir "$data" >"$work/host.log" 2>&1 &
pid=$!
wait_for "$work/ready" 60

link='tarvel://auth?token=abc%2Fdef&state=s-1'
timeout 10 "$bin" --data-dir "$data" "$link"
wait_for "$work/result.json" 30
kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
pid=""

echo "desktop test: second run (stored data kept)"
echo 'return localStorage.getItem("tarvel-desktop-test");' >"$work/storage.js"
TARVEL_HOST_TEST_SCRIPT=$work/storage.js TARVEL_HOST_TEST_RESULT=$work/storage.json \
  "$bin" --data-dir "$data" >"$work/host.log" 2>&1 &
pid=$!
wait_for "$work/storage.json" 60

WORK=$work LINK=$link node - <<'JS'
const fs = require("fs");
const work = process.env.WORK;
const r = JSON.parse(fs.readFileSync(`${work}/result.json`, "utf8"));
const opened = fs.readFileSync(`${work}/opened.txt`, "utf8").trim().split("\n");
const saved = [...fs.readFileSync(`${work}/saved.bin`)];
const entry = fs.readFileSync(`${work}/xdg-data/applications/com.tarvel.app.desktop`, "utf8");
const mimeapps = fs.readFileSync(`${work}/xdg-config/mimeapps.list`, "utf8");
const stored = JSON.parse(fs.readFileSync(`${work}/storage.json`, "utf8"));
const shot = fs.statSync("test-artifacts/desktop-window.png").size;
const checks = [
  ["page served from the internal origin", r.origin === "tarvel-app://app", r.origin],
  ["interface booted (engine ready)", r.engine === "ready", r.engine],
  ["bridge round trip (plugin:app|version)", r.version === "0.4.5", r.version],
  ["unknown command refused", r.unknown === 'command "plugin:fs|read_file" is not allowed', r.unknown],
  ["save_file answered null", r.save === null, r.save],
  ["save_file wrote the exact bytes", JSON.stringify(saved) === "[0,1,2,10,13,127,128,200,254,255]", saved],
  ["value 256 refused with the argument error", /argument "contents"/.test(r.badSave) && !fs.existsSync(`${work}/saved.bin.bad`), r.badSave],
  ["outside https address went to the opener", opened.includes("https://example.org/outside?from=location"), opened],
  ["target=_blank link went to the opener", opened.includes("https://example.org/blank-link"), opened],
  ["Ctrl-click on a mailto link went to the opener", opened.includes("mailto:team@example.org"), opened],
  ["plain mailto click went to the opener", opened.includes("mailto:plain@example.org"), opened],
  ["cancelled and file: clicks stayed with the page",
    !opened.some((u) => /cancelled|^file:/.test(u)), opened],
  ["window kept the interface", r.urlAfterOutside === "tarvel-app://app/index.html" && r.hostAfterOutside, r.urlAfterOutside],
  ["confirm answered by the native dialog", r.confirm === true, r.confirm],
  ["alert returned at once", r.alert === "returned", r.alert],
  ["plugin:dialog|message answered the label", r.message === "Ok", r.message],
  ["second start handed its address over", JSON.stringify(r.deepLink) === JSON.stringify([process.env.LINK]), r.deepLink],
  ["desktop entry registers tarvel://", entry.includes("MimeType=x-scheme-handler/tarvel;") && /\nExec=".*tarvel" %u\n/.test(entry), entry],
  ["default handler for tarvel://", mimeapps.includes("x-scheme-handler/tarvel=com.tarvel.app.desktop"), mimeapps],
  ["local storage kept between runs", stored === "kept", stored],
  ["screenshot saved", shot > 1000, shot],
];
let failed = 0;
for (const [name, ok, got] of checks) {
  console.log(`${ok ? "ok  " : "FAIL"} ${name}${ok ? "" : ` (got ${JSON.stringify(got)})`}`);
  if (!ok) failed++;
}
process.exit(failed ? 1 : 0);
JS
echo "desktop test: passed (screenshot: test-artifacts/desktop-window.png)"

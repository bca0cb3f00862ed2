#!/usr/bin/env bash
# Desktop smoke test: starts the real host executable (embedded interface, real WebKitGTK window)
# under Xvfb, drives it through its test hooks and checks what it did. Screenshot in test-artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
version=$(tr -d '[:space:]' <VERSION)
bin=${TARVEL_HOST_BIN:-build/native/host/tarvel}

if [ "${1:-}" != "--inside-xvfb" ]; then
  [ -x "$bin" ] || { echo "desktop test: $bin is missing (build it first)" >&2; exit 1; }
  [ -f web/dist-desktop/index.html ] || echo "desktop test: warning: web/dist-desktop is missing; the executable may embed no interface" >&2
  exec xvfb-run -a -s "-screen 0 1400x900x24" "$0" --inside-xvfb
fi

work=$(mktemp -d /tmp/tarvel-desktop.XXXXXX)
mkdir -p test-artifacts "$work/xdg-data" "$work/xdg-config" "$work/xdg-cache" "$work/run"
chmod 700 "$work/run"
# An empty cache every run: the first start on a fresh machine (no media registry yet) is the one
# that must work.
export XDG_DATA_HOME=$work/xdg-data XDG_CONFIG_HOME=$work/xdg-config XDG_CACHE_HOME=$work/xdg-cache
export XDG_RUNTIME_DIR=$work/run
export WEBKIT_DISABLE_COMPOSITING_MODE=1 LIBGL_ALWAYS_SOFTWARE=1
export TARVEL_HOST_TEST_OPENER=$work/opened.txt TARVEL_HOST_TEST_DIALOG_BUTTON=0
data=$work/data
pid=""
http_pid=""
cleanup() {
  # Every step may fail without stopping the rest (the trap runs under set -e).
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true; fi
  if [ -n "$http_pid" ]; then kill "$http_pid" 2>/dev/null; wait "$http_pid" 2>/dev/null || true; fi
  [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"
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
# The attachment's own window, while the program still runs.
xwininfo -root -tree >"$work/windows.txt" 2>&1 || true
kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
pid=""

echo "desktop test: second run (stored data kept; a sign-in address on the command line)"
TARVEL_HOST_TEST_SCRIPT=$root/host/tests/desktop/storage.js TARVEL_HOST_TEST_RESULT=$work/storage.json \
  "$bin" --data-dir "$data" 'tarvel://auth?token=code-in-argv&state=s-2' >"$work/host.log" 2>&1 &
pid=$!
wait_for "$work/storage.json" 60
tr '\0' ' ' </proc/$pid/cmdline >"$work/cmdline.txt"

WORK=$work LINK=$link VERSION=$version node - <<'JS'
const fs = require("fs");
const work = process.env.WORK;
const r = JSON.parse(fs.readFileSync(`${work}/result.json`, "utf8"));
const opened = fs.readFileSync(`${work}/opened.txt`, "utf8").trim().split("\n");
const saved = [...fs.readFileSync(`${work}/saved.bin`)];
const entry = fs.readFileSync(`${work}/xdg-data/applications/com.tarvel.app.desktop`, "utf8");
const mimeapps = fs.readFileSync(`${work}/xdg-config/mimeapps.list`, "utf8");
const stored = JSON.parse(fs.readFileSync(`${work}/storage.json`, "utf8"));
const shot = fs.statSync("test-artifacts/desktop-window.png").size;
const cmdline = fs.readFileSync(`${work}/cmdline.txt`, "utf8");
const icon = `${work}/xdg-data/icons/hicolor/256x256/apps/com.tarvel.app.png`;
const windows = fs.readFileSync(`${work}/windows.txt`, "utf8");
const checks = [
  ["page served from the internal origin", r.origin === "tarvel-app://app", r.origin],
  ["interface booted (engine ready)", r.engine === "ready", r.engine],
  ["style sheet applied in the window", r.styles > 50, r.styles],
  ["bridge round trip (plugin:app|version)", r.version === process.env.VERSION, r.version],
  ["unknown command refused", r.unknown === 'command "plugin:fs|read_file" is not allowed', r.unknown],
  ["save_file refused a path the save dialog did not return",
    r.notChosen === `save_file writes only to a file just chosen in the save dialog: "${work}/saved.bin"`, r.notChosen],
  ["save dialog returned the chosen path", r.chosen === `${work}/saved.bin`, r.chosen],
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
  ["local storage kept between runs", stored.kept === "kept", stored],
  ["database written in the first run", r.databaseWrite === "ok", r.databaseWrite],
  ["database kept between runs", stored.database === "kept", stored.database],
  ["stored theme, density and accent applied at the next start",
    stored.theme === "dark" && stored.density === "compact" && stored.accent === "#f97316", stored],
  ["stored language applied at the next start", stored.lang === "en", stored.lang],
  ["screenshot saved", shot > 1000, shot],
  ["inline script refused by the interface's content policy", r.inlineScript === "blocked", r.inlineScript],
  ["sign-in address wiped from the command line",
    !cmdline.includes("code-in-argv") && cmdline.includes("--data-dir"), cmdline],
  ["application icon installed (hicolor)", fs.existsSync(icon) && fs.statSync(icon).size > 1000, icon],
  ["desktop entry names the icon", entry.includes("\nIcon=com.tarvel.app\n"), entry],
  ["an attachment opened in a window of its own", r.fileWindow === null &&
    opened.includes("window image/png 70 foto-bijlage.png") && windows.includes('"foto-bijlage.png"'),
    [r.fileWindow, opened, windows.split("\n").filter((l) => /png|Tarvel/.test(l))]],
  ["a document type refused for a file window", /does not show files of type "text\/html"/.test(r.fileWindowHtml),
    r.fileWindowHtml],
];
let failed = 0;
for (const [name, ok, got] of checks) {
  console.log(`${ok ? "ok  " : "FAIL"} ${name}${ok ? "" : ` (got ${JSON.stringify(got)})`}`);
  if (!ok) failed++;
}
process.exit(failed ? 1 : 0);
JS
kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
pid=""

# Runs the host from the temporary installation with the update settings and a page script;
# waits for the result file (or, with a third argument, for that file instead).
run_installed() {  # script, result, [file to wait for]
  TARVEL_SERVICE_ORIGIN=$origin TARVEL_UPDATE_PUBKEY=$pubkey TARVEL_INSTALL_DIR=$install \
    TARVEL_HOST_TEST_NOTIFICATIONS=$work/notifications.txt \
    TARVEL_HOST_TEST_SCRIPT=$1 TARVEL_HOST_TEST_RESULT=$2 \
    "$install/tarvel" --data-dir "$work/update-data" >"$work/host.log" 2>&1 &
  pid=$!
  wait_for "${3:-$2}" 90
  kill "$pid" 2>/dev/null || true  # a restarted update may have ended it already
  wait "$pid" 2>/dev/null || true
  pid=""
}

echo "desktop test: self-update in a temporary installation (local service as the update host)"
service_bin=${TARVEL_LOCALSERVICE_BIN:-build/native/localservice/tarvel-localservice}
install=$work/install downloads=$work/www/downloads
mkdir -p "$install" "$downloads"
cp "$bin" "$install/tarvel"
"$service_bin" --port 0 --data-dir "$work/service-data" --downloads-dir "$downloads" \
  --password-hash fast --log-requests 1 >"$work/service.out" 2>"$work/http.log" &
http_pid=$!
for _ in $(seq 1 100); do
  grep -q '^Tarvel local service: ' "$work/service.out" 2>/dev/null && break
  sleep 0.1
done
port=$(sed -n 's/^Tarvel local service: http:\/\/localhost:\([0-9]*\).*/\1/p' "$work/service.out")
[ -n "$port" ] || { echo "desktop test: the local service did not start" >&2; cat "$work/http.log" >&2; exit 1; }
origin=http://127.0.0.1:$port
# The "new version" records how the restart started it, then ends.
printf '#!/bin/sh\necho "$@" >"%s"\n' "$work/restarted.txt" >"$work/new-tarvel"
pubkey=$(scripts/make-signed-update.sh "$downloads" "$work/new-tarvel" 9.9.9 "$origin/downloads" | tail -1)
payload=$downloads/tarvel-9.9.9-linux-x86_64
cp "$downloads/latest.json" "$work/latest-9.9.9.json"

sed "s/\"version\": \"9.9.9\"/\"version\": \"$version\"/" "$work/latest-9.9.9.json" >"$downloads/latest.json"
run_installed host/tests/desktop/services.js "$work/same.json"
cp "$work/http.log" "$work/http-same.log"

cp "$work/latest-9.9.9.json" "$downloads/latest.json"
printf 'x' >>"$payload"
run_installed host/tests/desktop/services.js "$work/tampered.json"
cmp -s "$install/tarvel" "$bin" && echo same >"$work/kept-after-tampered.txt"

cp "$work/new-tarvel" "$payload"
run_installed host/tests/desktop/services.js "$work/never-written.json" "$work/restarted.txt"

echo "desktop test: mail in the window (the interface's origin talks to the local service's)"
# A user with a connected sample mailbox, made at the service as another device would.
eval "$(SERVICE=$origin node - <<'JS'
const base = process.env.SERVICE;
const api = (path, init = {}, token) => fetch(`${base}/api${path}`, {
  ...init, redirect: "manual",
  headers: { "Content-Type": "application/json", ...(token ? { Authorization: `Bearer ${token}` } : {}), ...init.headers },
});
const main = async () => {
  const email = `bureaublad-${Date.now()}@example.nl`;
  const { token } = await (await api("/users/register", { method: "POST",
    body: JSON.stringify({ email, password: "geheim-wachtwoord", displayName: "Ria" }) })).json();
  const { url } = await (await api("/auth/gmail/start-ticket", { method: "POST", body: JSON.stringify({ months: 1 }) }, token)).json();
  const page = await (await fetch(new URL(url, base))).text();
  const state = /name="state" value="([^"]+)"/.exec(page)?.[1] ?? "";
  await api("/auth/gmail/start", { method: "POST", headers: { "Content-Type": "application/x-www-form-urlencoded" },
    body: new URLSearchParams({ state }).toString() }, token);
  for (let i = 0; i < 600; i++) {
    const { items } = await (await api("/auth/connections", {}, token)).json();
    if (items.length && items.every((c) => c.initialSyncCompletedAt)) {
      console.log(`mail_token=${token} mail_connection=${items[0].id}`);
      return;
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error("the sample mailbox was not ready in time");
};
main().catch((e) => { console.error(e); process.exit(1); });
JS
)"
printf 'const TOKEN = "%s";\n' "$mail_token" >"$work/mail-signin.js"
cat host/tests/desktop/mail-signin.js >>"$work/mail-signin.js"
printf 'const TOKEN = "%s", SERVICE = "%s", CONNECTION = "%s";\n' "$mail_token" "$origin" "$mail_connection" >"$work/mail.js"
cat host/tests/desktop/mail.js >>"$work/mail.js"
for step in mail-signin mail; do
  shot=()
  [ "$step" = mail ] && shot=(TARVEL_HOST_TEST_SCREENSHOT=$root/test-artifacts/desktop-mail.png)
  env TARVEL_SERVICE_ORIGIN=$origin TARVEL_HOST_TEST_SCRIPT=$work/$step.js TARVEL_HOST_TEST_RESULT=$work/$step.json \
    "${shot[@]}" "$bin" --data-dir "$work/mail-data" >"$work/host.log" 2>&1 &
  pid=$!
  wait_for "$work/$step.json" 90
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=""
done

echo "desktop test: credential store"
have_keyring=no
if command -v gnome-keyring-daemon >/dev/null && command -v dbus-run-session >/dev/null; then
  cat >"$work/keyring-run.sh" <<'SH'
#!/bin/sh
# Inside a private D-Bus session: an unlocked keyring, then the host.
export XDG_RUNTIME_DIR=$WORK/keyring-run HOME=$WORK/keyring-home
mkdir -p "$XDG_RUNTIME_DIR" "$HOME" && chmod 700 "$XDG_RUNTIME_DIR"
printf 'test' | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 || exit 3
TARVEL_HOST_TEST_SCRIPT=$ROOT/host/tests/desktop/secrets.js TARVEL_HOST_TEST_RESULT=$WORK/secrets-os.json \
  "$BIN" --data-dir "$WORK/secrets-data" >"$WORK/host.log" 2>&1 &
p=$!
for _ in $(seq 1 600); do [ -s "$WORK/secrets-os.json" ] && break; kill -0 $p 2>/dev/null || break; sleep 0.1; done
kill $p 2>/dev/null; wait $p 2>/dev/null
[ -s "$WORK/secrets-os.json" ]
SH
  chmod +x "$work/keyring-run.sh"
  if WORK=$work ROOT=$root BIN=$bin timeout 120 dbus-run-session -- "$work/keyring-run.sh" 2>/dev/null; then
    have_keyring=yes
  fi
fi
if [ "$have_keyring" = no ]; then
  echo "desktop test: NOTE: no Secret Service could be started (gnome-keyring-daemon, dbus-run-session); only the fallback is tested"
fi
# No store answers: a bus address that leads nowhere.
DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus TARVEL_HOST_TEST_SCRIPT=host/tests/desktop/secrets.js \
  TARVEL_HOST_TEST_RESULT=$work/secrets-none.json "$bin" --data-dir "$work/secrets-none-data" >"$work/host.log" 2>&1 &
pid=$!
wait_for "$work/secrets-none.json" 60
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
pid=""

WORK=$work BIN=$bin KEYRING=$have_keyring VERSION=$version node - <<'JS'
const fs = require("fs");
const work = process.env.WORK;
const read = (f) => JSON.parse(fs.readFileSync(`${work}/${f}`, "utf8"));
const same = read("same.json"), tampered = read("tampered.json");
const sameLog = fs.readFileSync(`${work}/http-same.log`, "utf8");
const notices = fs.readFileSync(`${work}/notifications.txt`, "utf8").trim().split("\n").map((l) => JSON.parse(l));
const installed = fs.readFileSync(`${work}/install/tarvel`);
const restarted = fs.existsSync(`${work}/restarted.txt`) ? fs.readFileSync(`${work}/restarted.txt`, "utf8") : "";
const none = read("secrets-none.json");
const checks = [
  ["manifest offering the running version: no update", same.offer === null, same.offer],
  ["manifest offering the running version: nothing downloaded",
    sameLog.includes("GET /downloads/latest.json") && !sameLog.includes("tarvel-9.9.9-linux"), sameLog],
  ["notification permission granted to the interface", same.permission === "granted" && same.requested === "granted",
    [same.permission, same.requested]],
  ["notification shown under the program's name and icon",
    notices.some((n) => n.title === "Nieuwe mail" && n.body === "Van An de Vries" && n.app === "Tarvel" && n.icon.endsWith(".png")),
    notices],
  ["sound cue answered by the host", same.sound === "played" || /^no sound could be played/.test(same.sound), same.sound],
  ["tampered installer refused", /^the update was refused: the signature does not match the file/.test(tampered.install),
    tampered.install],
  ["tampered installer: program kept running", tampered.stillRunning === process.env.VERSION, tampered.stillRunning],
  ["tampered installer: installation unchanged", fs.existsSync(`${work}/kept-after-tampered.txt`), "changed"],
  ["good update installed into the installation folder",
    installed.equals(fs.readFileSync(`${work}/new-tarvel`)), installed.length],
  ["good update restarted into the new version", restarted.includes("--data-dir"), restarted],
  ["no store: set refused with a clear error", /^the system credential store did not answer/.test(none.set.error ?? ""), none.set],
  ["no store: get refused with a clear error", /^the system credential store did not answer/.test(none.get.error ?? ""), none.get],
];
const mail = read("mail.json");
checks.push(
  ["mail: the first start kept the session token", read("mail-signin.json").stored === true, read("mail-signin.json")],
  ["mail: the signed-in user's threads show in the window", mail.origin === "tarvel-app://app" && mail.rows > 0, mail],
  ["mail: a mail sent elsewhere arrived over the change stream", mail.sent === 200 && mail.arrived === true, mail],
);
if (process.env.KEYRING === "yes") {
  const os = read("secrets-os.json");
  checks.push(
    ["Secret Service: stored", os.set.ok === null, os.set],
    ["Secret Service: read back", os.get.ok === "geheim-123", os.get],
    ["Secret Service: deleted", os.delete.ok === null && os.gone.ok === null, [os.delete, os.gone]],
    ["Secret Service: invalid name refused", os.badName.error === 'invalid secret name "../etc"', os.badName],
  );
}
let failed = 0;
for (const [name, ok, got] of checks) {
  console.log(`${ok ? "ok  " : "FAIL"} ${name}${ok ? "" : ` (got ${JSON.stringify(got)})`}`);
  if (!ok) failed++;
}
process.exit(failed ? 1 : 0);
JS
echo "desktop test: passed (screenshot: test-artifacts/desktop-window.png)"

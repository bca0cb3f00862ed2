#!/usr/bin/env bash
# Desktop host figures for `make bench`: time from process start to the interface's first drawn
# frame after the engine is ready, and resident memory (host + web view processes) after boot,
# beside a bare WebKitGTK window with an empty page (the floor).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${TARVEL_HOST_BUILD:-build/native/host}
runs=${TARVEL_BENCH_RUNS:-3}

if [ "${1:-}" != "--inside-xvfb" ]; then
  for b in tarvel tarvel_bare_window; do
    [ -x "$dir/$b" ] || { echo "bench-host: $dir/$b is missing" >&2; exit 1; }
  done
  exec xvfb-run -a -s "-screen 0 1400x900x24" "$0" --inside-xvfb
fi

work=$(mktemp -d /tmp/tarvel-bench.XXXXXX)
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
export WEBKIT_DISABLE_COMPOSITING_MODE=1 LIBGL_ALWAYS_SOFTWARE=1
export XDG_DATA_HOME=$work/xdg XDG_CONFIG_HOME=$work/xdg-config XDG_RUNTIME_DIR=$work
chmod 700 "$work"

now_ms() { date +%s%3N; }

# Resident memory of a process and all its descendants (the web view processes), in KiB.
tree_rss() {
  cat /proc/[0-9]*/status 2>/dev/null | awk -v root="$1" '
    /^Pid:/ { pid = $2 }
    /^PPid:/ { parent[pid] = $2 }
    /^VmRSS:/ { rss[pid] = $2 }
    END {
      keep[root] = 1
      do { changed = 0; for (p in parent) if (!(p in keep) && (parent[p] in keep)) { keep[p] = 1; changed = 1 } } while (changed)
      for (p in keep) total += rss[p]
      print total + 0
    }'
}

cat >"$work/frame.js" <<'JS'
const started = Date.now();
while (document.documentElement.dataset.engine !== "ready" && Date.now() - started < 30000)
  await new Promise((r) => setTimeout(r, 5));
return await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r(Date.now()))));
JS

host_run() {  # prints "ms kib"
  rm -rf "$work/data" "$work/result.json"
  local t0
  t0=$(now_ms)
  TARVEL_HOST_TEST_SCRIPT=$work/frame.js TARVEL_HOST_TEST_RESULT=$work/result.json \
    "$dir/tarvel" --data-dir "$work/data" >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 600); do [ -s "$work/result.json" ] && break; sleep 0.05; done
  [ -s "$work/result.json" ] || { echo "bench-host: the host did not report its first frame" >&2; exit 1; }
  sleep 1
  echo "$(($(cut -d. -f1 "$work/result.json") - t0)) $(tree_rss "$pid")"
  kill "$pid"; wait "$pid" 2>/dev/null || true; pid=""
}

bare_run() {
  local t0 line
  t0=$(now_ms)
  "$dir/tarvel_bare_window" >"$work/bare.out" 2>/dev/null &
  pid=$!
  for _ in $(seq 600); do grep -q first-frame "$work/bare.out" 2>/dev/null && break; sleep 0.05; done
  line=$(grep first-frame "$work/bare.out") || { echo "bench-host: the bare window did not draw" >&2; exit 1; }
  sleep 1
  echo "$((${line#first-frame } - t0)) $(tree_rss "$pid")"
  kill "$pid"; wait "$pid" 2>/dev/null || true; pid=""
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

declare -a hms hkb bms bkb
for _ in $(seq "$runs"); do
  read -r ms kb < <(bare_run); bms+=("$ms"); bkb+=("$kb")
  read -r ms kb < <(host_run); hms+=("$ms"); hkb+=("$kb")
done
h_ms=$(printf '%s\n' "${hms[@]}" | median); b_ms=$(printf '%s\n' "${bms[@]}" | median)
h_kb=$(printf '%s\n' "${hkb[@]}" | median); b_kb=$(printf '%s\n' "${bkb[@]}" | median)
printf '%-44s %10s %10s %8s\n' "desktop host (median of $runs, Xvfb)" "Tarvel" "bare view" "ratio"
printf '%-44s %8s ms %7s ms %7.2fx\n' "start to first frame (interface ready)" "$h_ms" "$b_ms" "$(awk -v a="$h_ms" -v b="$b_ms" 'BEGIN {print a / b}')"
printf '%-44s %7s MiB %6s MiB %7.2fx\n' "resident memory after boot (all processes)" "$((h_kb / 1024))" "$((b_kb / 1024))" "$(awk -v a="$h_kb" -v b="$b_kb" 'BEGIN {print a / b}')"

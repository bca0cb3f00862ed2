#!/usr/bin/env bash
# Prints the benchmark figures: engine (Google Benchmark), interface payload, local service under
# load and its mail, the web deployment's start (serving the engine, first screen in Chromium),
# desktop start-up.
set -uo pipefail
cd "$(dirname "$0")/.."
export TZ=Europe/Amsterdam

echo "== engine =="
build/native/engine/tarvel_engine_bench --benchmark_min_time=0.2 || exit 1

echo
echo "== search =="
# The engine's search index over 50 000 synthetic messages: natively, then in Chromium through
# the WebAssembly build beside MiniSearch on the same data.
build/native/engine/tarvel_search_bench --benchmark_min_time=0.2 || exit 1
(cd web && node scripts/bench-search.mjs) || exit 1

echo
echo "== interface payload =="
(cd web && npm run --silent payload) || exit 1

echo
echo "== local service under load =="
# Loopback only; every phase has a request budget and a time cap, so the run ends by itself.
build/native/localservice/tarvel_localservice_load build/native/localservice/tarvel-localservice \
  --streams 200 --seconds 10 || exit 1

echo
echo "== local service mail =="
# A large sample mailbox on loopback: thread-list pages and the change stream's delay.
build/native/localservice/tarvel_localservice_mail build/native/localservice/tarvel-localservice \
  --loads 200 --sends 50 || exit 1

echo
echo "== web deployment =="
(cd web && node scripts/bench-serve.mjs) || exit 1

echo
echo "== triage in the interface =="
# Key E to the archived row leaving the list, in Chromium on the demo inbox.
(cd web && node scripts/bench-triage.mjs) || exit 1

echo
echo "== thread list scrolling =="
# Frame times while a 10 000-row inbox scrolls top to bottom in Chromium.
(cd web && node scripts/bench-list.mjs) || exit 1

echo "== attachments in the interface =="
# A PDF attachment's card: from the card appearing to page 1 drawn as its thumbnail, in Chromium.
(cd web && node scripts/bench-attachments.mjs) || exit 1

echo
echo "== showing a large newsletter =="
# A 500 KB newsletter: the interface's rendering pass and the click to the frame's first paint,
# beside DOMPurify alone on the same HTML, in Chromium.
(cd web && node scripts/bench-reading.mjs) || exit 1

if [ -x scripts/bench-host.sh ]; then
  echo
  echo "== desktop host =="
  scripts/bench-host.sh || exit 1
fi

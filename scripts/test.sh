#!/usr/bin/env bash
# Runs every test suite (after `make build`), prints one summary, fails when any suite failed.
set -uo pipefail
cd "$(dirname "$0")/.."
export TZ=Europe/Amsterdam

names=()
results=()
run_suite() {
  local name=$1
  shift
  echo
  echo "==> $name"
  local start=$SECONDS
  if "$@"; then
    results+=("PASS  $name ($((SECONDS - start))s)")
  else
    results+=("FAIL  $name ($((SECONDS - start))s)")
    failed=1
  fi
}
failed=0

run_suite "C++ unit tests (engine, local service, host)" \
  ctest --test-dir build/native --output-on-failure -j"$(nproc)"
run_suite "interface lint (eslint, prettier, tsc)" bash -c 'cd web && npm run --silent lint'
run_suite "interface unit tests (vitest)" bash -c 'cd web && npm run --silent test'
run_suite "end-to-end (chromium)" bash -c 'cd web && npm run --silent e2e'
if [ -x scripts/test-desktop.sh ]; then
  run_suite "desktop window (xvfb)" scripts/test-desktop.sh
fi

echo
echo "==================== summary ===================="
printf '%s\n' "${results[@]}"
echo "================================================="
exit $failed

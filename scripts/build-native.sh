#!/usr/bin/env bash
# Configures and builds the engine, the local service and the host in build/native.
#   scripts/build-native.sh           the programs and their tests
#   scripts/build-native.sh --bench   the benchmark programs as well
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build/native
bench=OFF
[ "${1:-}" = "--bench" ] && bench=ON

args=(-S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVEL_BUILD_BENCH="$bench")
# A new build folder uses Ninja where it is installed (less work per step than make); an existing
# folder keeps the generator it was made with, which CMake cannot change.
if [ ! -f "$dir/CMakeCache.txt" ] && command -v ninja >/dev/null; then
  args+=(-G Ninja)
fi
cmake "${args[@]}" >/dev/null
cmake --build "$dir" -j"${JOBS:-$(nproc)}"

#!/usr/bin/env bash
# Builds the engine with emscripten: an ES module for the browser and a CommonJS module for Node tests.
set -euo pipefail
cd "$(dirname "$0")/.."
export NODE_PATH=/usr/share/nodejs
# Debian's emscripten keeps its cache under the user's home; keep it writable and local.
export EM_CACHE="${EM_CACHE:-$PWD/build/emcache}"
mkdir -p "$EM_CACHE" web/generated
if [ ! -f build/wasm/CMakeCache.txt ]; then
  emcmake cmake -S engine -B build/wasm -DCMAKE_BUILD_TYPE=Release -DTARVEL_BUILD_TESTS=OFF -DTARVEL_BUILD_BENCH=OFF >/dev/null
fi
cmake --build build/wasm -j"$(nproc)"

#!/usr/bin/env bash
# Builds the engine with emscripten: an ES module for the browser and a CommonJS module for Node tests.
set -euo pipefail
cd "$(dirname "$0")/.."
export NODE_PATH=/usr/share/nodejs
# emcc is a Python program started once per source file: Debian's own interpreter starts it without
# going through a version manager's shim.
[ -x /usr/bin/python3 ] && export EMSDK_PYTHON=${EMSDK_PYTHON:-/usr/bin/python3}
# Debian's emscripten ships a prebuilt, frozen system-library cache: use it as it is.
mkdir -p web/generated
if [ ! -f build/wasm/CMakeCache.txt ]; then
  generator=()
  command -v ninja >/dev/null && generator=(-G Ninja)
  emcmake cmake -S engine -B build/wasm "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DTARVEL_BUILD_TESTS=OFF -DTARVEL_BUILD_BENCH=OFF >/dev/null
fi
cmake --build build/wasm -j"$(nproc)"

# What the interface knows of the engine (web/generated/engine-api.ts) and the function table of
# engine/README.md, written from the engine's own declarations.
node web/scripts/engine-api.mjs

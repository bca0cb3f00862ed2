#!/usr/bin/env bash
# Builds the interface (web/dist and web/dist-desktop) unless nothing it is built from changed since
# the last build. Skipping matters: a rebuild renames the hashed files, which relinks the host.
set -euo pipefail
cd "$(dirname "$0")/../web"

stamp=../build/web-build-stamp
inputs() {
  find src public generated index.html vite.config.ts tsconfig*.json package-lock.json ../i18n \
    scripts/compress-dist.mjs \
    -type f -print0 | sort -z | xargs -0 sha1sum
}
sum=$(inputs | sha1sum | cut -d' ' -f1)

if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$sum" ] && [ -f dist/index.html ] && [ -f dist-desktop/index.html ]; then
  echo "interface: up to date"
  exit 0
fi
mkdir -p ../build
npm run --silent build
# The served build only: the desktop host compresses what it embeds itself.
node scripts/compress-dist.mjs dist
echo "$sum" >"$stamp"

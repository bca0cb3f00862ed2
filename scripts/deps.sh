#!/usr/bin/env bash
# Installs what the build and the tests need, only when something is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=lib/packages.sh
source scripts/lib/packages.sh

packages=(
  build-essential cmake ninja-build pkg-config git ca-certificates
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libcpp-httplib-dev libsqlite3-dev libsodium-dev libicu-dev libbrotli-dev brotli
  zlib1g-dev
  # libcurl's GnuTLS build: the IMAP library's headers need it, and the two builds exclude each other.
  libcurl4-gnutls-dev libsecret-1-dev libgtk-3-dev libwebkit2gtk-4.1-dev libcanberra-dev libcanberra-gtk3-dev
  emscripten
  chromium xvfb xauth webkit2gtk-driver
  minisign gnome-keyring dbus-x11
  fonts-dejavu-core fonts-noto-color-emoji
  libetpan-dev libssl-dev openssl dovecot-imapd dovecot-lmtpd python3-aiosmtpd
)

ensure_packages "${packages[@]}"

# npm ci only when the lock file changed since the last install.
if [ -f web/package-lock.json ]; then
  stamp=web/node_modules/.tarvel-lock-stamp
  want=$(sha256sum web/package-lock.json | cut -d' ' -f1)
  if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$want" ]; then
    echo "[deps] npm ci (web)"
    (cd web && npm ci --no-audit --no-fund --loglevel=error)
    echo "$want" >"$stamp"
  fi
fi

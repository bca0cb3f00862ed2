#!/usr/bin/env bash
# Builds a signed update for tests: a fresh minisign key pair (kept in OUT/keys, never committed),
# the installer copied into OUT, its signature and OUT/latest.json pointing at BASE_URL.
#   scripts/make-signed-update.sh OUT INSTALLER VERSION BASE_URL [--legacy] [--key SECRET_KEY]
# Prints the public key as the host expects it (base64 of the key file) and writes it to
# OUT/pubkey.b64. --legacy signs the whole file ("Ed") instead of its BLAKE2b hash ("ED").
set -euo pipefail
usage() { echo "usage: $0 OUT INSTALLER VERSION BASE_URL [--legacy] [--key SECRET_KEY]" >&2; exit 2; }
[ $# -ge 4 ] || usage
out=$1 installer=$2 version=$3 base=${4%/}
shift 4
legacy="" key=""
while [ $# -gt 0 ]; do
  case $1 in
    --legacy) legacy=-l ;;
    --key) key=${2:?}; shift ;;
    *) usage ;;
  esac
  shift
done
command -v minisign >/dev/null || { echo "make-signed-update: minisign is missing (apt-get install minisign)" >&2; exit 1; }
[ -f "$installer" ] || { echo "make-signed-update: $installer does not exist" >&2; exit 1; }

mkdir -p "$out/keys"
chmod 700 "$out/keys"
if [ -z "$key" ]; then
  key=$out/keys/update.key
  rm -f "$key" "$out/keys/update.pub"
  minisign -G -W -p "$out/keys/update.pub" -s "$key" >/dev/null
fi
pub=${key%.key}.pub
name="tarvel-$version-linux-x86_64"
cp "$installer" "$out/$name"
minisign -S $legacy -s "$key" -m "$out/$name" -x "$out/$name.minisig" -t "tarvel $version linux-x86_64" >/dev/null
signature=$(base64 -w0 "$out/$name.minisig")
base64 -w0 "$pub" >"$out/pubkey.b64"
cat >"$out/latest.json" <<JSON
{
  "version": "$version",
  "notes": "Tarvel $version",
  "pub_date": "$(date -u +%Y-%m-%dT%H:%M:%SZ)",
  "platforms": {
    "linux-x86_64": { "url": "$base/$name", "signature": "$signature" }
  }
}
JSON
cat "$out/pubkey.b64"
echo

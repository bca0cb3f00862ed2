#!/usr/bin/env bash
# Starts the local service on :8787 and, when a display exists, the desktop window against it.
set -euo pipefail
cd "$(dirname "$0")/.."

port=${TARVEL_PORT:-8787}
service=build/native/localservice/tarvel-localservice
host=build/native/host/tarvel

"$service" --port "$port" --web-root web/dist &
service_pid=$!
trap 'kill $service_pid 2>/dev/null || true' EXIT INT TERM

# Wait until the service answers before opening the window.
for _ in $(seq 1 50); do
  curl -fsS "http://localhost:$port/api/health" >/dev/null 2>&1 && break
  kill -0 $service_pid 2>/dev/null || { echo "The local service did not start (is port $port in use?)." >&2; exit 1; }
  sleep 0.1
done

echo "Tarvel is running at http://localhost:$port"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "$host" ]; then
  echo "Opening the desktop window; close it to stop."
  TARVEL_SERVICE_ORIGIN="http://localhost:$port" "$host" || true
else
  echo "No display found: open the address above in a browser. Stop with Ctrl+C."
  wait $service_pid
fi

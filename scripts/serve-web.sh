#!/usr/bin/env bash
# Serves the web player (build-web/dist/, built first when missing) on a loopback port and prints
# the address to open: http://127.0.0.1:PORT/ plays the bundled demo.
#   GLIMPLAY_WEB_PORT   the port (default 8550)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dist="${GLIMPLAY_WEB_BUILD_DIR:-$root/build-web}/dist"
port="${GLIMPLAY_WEB_PORT:-8550}"
[ -f "$dist/glim-player-core.wasm" ] && [ -f "$dist/demo.glm" ] || "$root/scripts/build-web.sh"
echo "serve-web: http://127.0.0.1:$port/ (Ctrl+C stops)" >&2
exec python3 - "$dist" "$port" <<'PY'
import functools, http.server, sys
directory, port = sys.argv[1], int(sys.argv[2])
class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript", ".glm": "application/glimmora"}
http.server.ThreadingHTTPServer(("127.0.0.1", port),
                                functools.partial(Handler, directory=directory)).serve_forever()
PY

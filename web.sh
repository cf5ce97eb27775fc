#!/usr/bin/env bash
# Installs the Debian packages the page needs, builds cube as a web page in build-web/, and
# serves it at http://127.0.0.1:8000/ (or the next free port) until Ctrl-C.
#   ./web.sh [ADDRESS]   listens on ADDRESS instead, such as 0.0.0.0 for every network
# Sourced by test.sh for the same packages.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/run.sh"

CUBE_WEB="$CUBE_ROOT/build-web"
WEB_PACKAGES=(cmake make emscripten python3)

# Configures and builds the page in build-web/ with emscripten.
build_page() {
  install_missing "${WEB_PACKAGES[@]}"
  emcmake cmake -S "$CUBE_ROOT" -B "$CUBE_WEB" -DCMAKE_BUILD_TYPE=Release >&2
  cmake --build "$CUBE_WEB" --parallel "$(nproc)" >&2
}

# Serves build-web/ on the first free port from 8000 on, at the address given (127.0.0.1 when
# none is), and prints its address.
serve_page() {
  python3 - "$CUBE_WEB" "${1:-127.0.0.1}" <<'SERVER'
import errno, functools, http.server, ipaddress, sys

Handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])
address = sys.argv[2]
for port in range(8000, 8100):
    try:
        server = http.server.ThreadingHTTPServer((address, port), Handler)
        break
    except OSError as error:
        if error.errno != errno.EADDRINUSE:
            sys.exit(f"Cannot listen on {address}: {error.strerror}")
else:
    sys.exit("No free port from 8000 to 8099")
if not ipaddress.ip_address(server.server_address[0]).is_loopback:
    print(f"Warning: the page is reachable from the network, at port {port} of this machine",
          file=sys.stderr, flush=True)
print(f"http://{address}:{port}/", flush=True)
try:
    server.serve_forever()
except KeyboardInterrupt:
    pass
SERVER
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  build_page
  serve_page "$@"
fi

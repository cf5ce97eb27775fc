#!/usr/bin/env bash
# Installs the Debian packages the page needs, builds cube as a web page in build-web/, and
# serves it at http://127.0.0.1:8000/ (or the next free port) until Ctrl-C.
#   ./web.sh [ADDRESS]   listens on ADDRESS instead, such as 0.0.0.0 for every network
# Sourced by test.sh for the same packages.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/run.sh"

CUBE_WEB="$CUBE_ROOT/build-web"
WEB_PACKAGES=(cmake make emscripten python3 brotli)

# Configures and builds the page in build-web/ with emscripten.
build_page() {
  install_missing "${WEB_PACKAGES[@]}"
  emcmake cmake -S "$CUBE_ROOT" -B "$CUBE_WEB" -DCMAKE_BUILD_TYPE=Release >&2
  cmake --build "$CUBE_WEB" --parallel "$(nproc)" >&2
}

# Serves build-web/ on the first free port from 8000 on, at the address given (127.0.0.1 when
# none is), and prints its address. A browser that takes brotli or gzip gets the build's
# compressed copy of a file, where there is one as new as the file. The files change only with
# the build, under the same names, so a browser may keep them but asks each time whether they
# are still the same (an ETag), and gets them again only when they are not.
serve_page() {
  python3 - "$CUBE_WEB" "${1:-127.0.0.1}" <<'SERVER'
import email.utils, errno, functools, http.server, ipaddress, os, re, sys

ENCODINGS = (("br", ".br"), ("gzip", ".gz"))
TYPES = {".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8",
         ".wasm": "application/wasm"}

def accepted(header):
    """The content codings that an Accept-Encoding header takes."""
    taken, refused, anything = set(), set(), False
    for part in header.split(","):
        coding, _, parameters = part.strip().partition(";")
        coding = coding.strip().lower()
        quality = re.fullmatch(r"\s*q\s*=\s*(0(\.[0-9]*)?|1(\.0*)?)\s*", parameters)
        wanted = not parameters.strip() or bool(quality and float(quality.group(1)) > 0)
        if coding == "*":
            anything = wanted
        elif coding:
            (taken if wanted else refused).add(coding)
    return lambda coding: coding in taken or (anything and coding not in refused)

class Handler(http.server.SimpleHTTPRequestHandler):
    # Connections kept open, and each answer sent as soon as it is written: the page's own files
    # follow it at once.
    protocol_version = "HTTP/1.1"
    disable_nagle_algorithm = True

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path) and self.path.split("?")[0].endswith("/"):
            path = os.path.join(path, "index.html")
        kind = os.path.splitext(path)[1]
        if not os.path.isfile(path) or kind not in TYPES:
            return super().send_head()
        source = os.stat(path)
        takes = accepted(self.headers.get("Accept-Encoding", ""))
        coding, served = None, path
        for name, suffix in ENCODINGS:
            try:
                copy = os.stat(path + suffix)
            except OSError:
                continue
            if takes(name) and copy.st_mtime_ns >= source.st_mtime_ns:
                coding, served = name, path + suffix
                break
        try:
            body = open(served, "rb")
        except OSError:
            self.send_error(404, "File not found")
            return None
        stat = os.fstat(body.fileno())
        tag = f'"{source.st_mtime_ns:x}-{source.st_size:x}-{coding or "identity"}"'
        tags = self.headers.get("If-None-Match")
        unchanged = (tags is not None and (tags.strip() == "*" or
                     tag in [t.strip().removeprefix("W/") for t in tags.split(",")]))
        self.send_response(304 if unchanged else 200)
        self.send_header("Content-Type", TYPES[kind])
        if coding:
            self.send_header("Content-Encoding", coding)
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Cache-Control", "no-cache")
        self.send_header("ETag", tag)
        self.send_header("Last-Modified", email.utils.formatdate(source.st_mtime, usegmt=True))
        if unchanged:
            self.end_headers()
            body.close()
            return None
        self.send_header("Content-Length", str(stat.st_size))
        self.end_headers()
        return body

Handler = functools.partial(Handler, directory=sys.argv[1])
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

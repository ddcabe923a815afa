#!/usr/bin/env python3
"""Serves the browser build's folder with the headers its threads need.

SharedArrayBuffer (the sound's ring) is given only to a cross-origin isolated page: every
response carries Cross-Origin-Opener-Policy: same-origin and Cross-Origin-Embedder-Policy:
require-corp. Usage: web-serve.py FOLDER [--host 127.0.0.1] [--port 8080]
"""
import argparse
import functools
import http.server
import socketserver
import sys


class IsolatedHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".data": "application/octet-stream",
    }

    isolate = True

    def end_headers(self):
        if not self.isolate:
            super().end_headers()
            return
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        self.send_header("Cross-Origin-Resource-Policy", "same-origin")
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, format, *args):
        if "--verbose" in sys.argv:
            super().log_message(format, *args)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=8080)
    parser.add_argument("--verbose", action="store_true")
    parser.add_argument("--no-isolation", action="store_true",
                        help="leave the isolation headers out (to see the page without SharedArrayBuffer)")
    args = parser.parse_args()
    IsolatedHandler.isolate = not args.no_isolation
    handler = functools.partial(IsolatedHandler, directory=args.folder)
    try:
        server = Server((args.host, args.port), handler)
    except OSError as error:
        print(f"web-serve: cannot listen on {args.host}:{args.port}: {error.strerror}", file=sys.stderr)
        return 2
    host, port = server.server_address[:2]
    print(f"Quorvix DJ is served at http://{host}:{port}/  (Ctrl+C stops)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())

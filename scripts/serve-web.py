#!/usr/bin/env python3
"""Serves a folder (build-web/ by default) on 127.0.0.1 for the browser build.

The show needs nothing special from a web server: the .wasm file as application/wasm
(for streaming compilation) and a secure context for Web Audio's worklet, which
127.0.0.1 is. Files are sent uncached so a rebuild shows at once.
Usage: serve-web.py [folder] [--port N] [--host ADDRESS] (port 0 picks a free one; the address
is printed). Another host address than the loopback serves an insecure page (no sound).
"""
import argparse
import functools
import http.server
import os
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript"}

    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_message(self, fmt, *args):
        if os.environ.get("QV_SERVE_LOG"):
            super().log_message(fmt, *args)


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    parser = argparse.ArgumentParser()
    parser.add_argument("folder", nargs="?", default=os.path.join(root, "build-web"))
    parser.add_argument("--port", type=int, default=8014)
    parser.add_argument("--host", default="127.0.0.1")
    args = parser.parse_args()
    handler = functools.partial(Handler, directory=os.path.abspath(args.folder))
    server = http.server.ThreadingHTTPServer((args.host, args.port), handler)
    print(f"http://{args.host}:{server.server_address[1]}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())

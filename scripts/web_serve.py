#!/usr/bin/env python3
"""Serves the built page (a folder) over HTTP, with the advert network's secrets.

The secrets are the host's, never the page's: /ad-secrets.json is made at each request
from TUMBLE_AD_MEDIA_KEY and TUMBLE_AD_CLIENT_ID in this server's environment ({} when
neither is set) and is never cached. The first line printed is the address to open.
"""
import argparse
import http.server
import json
import os
import socket
import sys

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".wasm": "application/wasm",
    ".data": "application/octet-stream",
    ".webmanifest": "application/manifest+json",
    ".png": "image/png",
    ".json": "application/json",
}


def lan_address():
    """The address other machines on the network reach this one at (no packet is sent)."""
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        try:
            s.connect(("192.0.2.1", 9))
            return s.getsockname()[0]
        except OSError:
            return "127.0.0.1"


def handler_for(folder):
    class Handler(http.server.SimpleHTTPRequestHandler):
        extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES}

        def __init__(self, *args, **kwargs):
            super().__init__(*args, directory=folder, **kwargs)

        def end_headers(self):
            # Each version's files are checked for at every load; the service worker keeps
            # the offline copy. The secrets say no-store themselves.
            if not self.path.split("?")[0].endswith("/ad-secrets.json"):
                self.send_header("Cache-Control", "no-cache")
            super().end_headers()

        def send_head(self):
            # Last-Modified counts whole seconds, so a file changed within the second of its
            # last fetch (a new version put up at once) would be answered "not modified" and
            # the service worker would never see it. Every request gets the file as it is.
            del self.headers["If-Modified-Since"]
            return super().send_head()

        def do_GET(self):
            if self.path.split("?")[0] == "/ad-secrets.json":
                secrets = {k: os.environ[e] for k, e in
                           (("media_key", "TUMBLE_AD_MEDIA_KEY"), ("client_id", "TUMBLE_AD_CLIENT_ID"))
                           if os.environ.get(e)}
                # None is an answer too: the page then plays without the video.
                body = json.dumps(secrets).encode()
                self.send_response(200)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                self.wfile.write(body)
                return
            super().do_GET()

        def log_message(self, fmt, *args):
            if os.environ.get("TUMBLE_WEB_LOG"):
                super().log_message(fmt, *args)

    return Handler


class Quiet_Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # A browser that stops a download it no longer needs is no error of the page's.
        if not isinstance(sys.exc_info()[1], (ConnectionResetError, BrokenPipeError)):
            super().handle_error(request, client_address)


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("folder")
    p.add_argument("--port", type=int, default=8022, help="0: any free port")
    p.add_argument("--lan", action="store_true",
                   help="also answer other machines on the network (a phone on the same Wi-Fi)")
    a = p.parse_args()
    if not os.path.isfile(os.path.join(a.folder, "index.html")):
        sys.exit(f"web_serve: {a.folder} holds no built page (scripts/web.sh builds it)")
    host = "0.0.0.0" if a.lan else "127.0.0.1"
    server = Quiet_Server((host, a.port), handler_for(a.folder))
    port = server.server_address[1]
    print(f"http://{lan_address() if a.lan else '127.0.0.1'}:{port}/", flush=True)
    if a.lan:
        print("(a phone on the same network can open that address)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()

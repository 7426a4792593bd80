#!/usr/bin/env python3
"""The web build's static server: serves the site folder on 127.0.0.1
(compressed where the browser takes gzip) and answers the more-apps panel's
two promotion paths and its icons from the game's built-in catalogue, as the
desktop game's built-in promotion server does.

    python3 web/serve.py --root build-web/site [--port 8000] [--catalogue FILE]
"""
import argparse
import gzip
import http.server
import json
import os
import sys
import threading
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
PROMO_PATHS = ("/truck/zarvik.php", "/truck/popup/zarvik.php")
TYPES = {".html": "text/html; charset=utf-8", ".js": "text/javascript", ".wasm": "application/wasm",
         ".data": "application/octet-stream", ".json": "application/json", ".png": "image/png",
         ".jpg": "image/jpeg", ".jpeg": "image/jpeg"}
COMPRESSED = (".html", ".js", ".wasm", ".data", ".json")


class Catalogue:
    def __init__(self, file):
        with open(file, encoding="utf-8") as f:
            j = json.load(f)
        if not isinstance(j, dict) or not isinstance(j.get("catalogue"), str) or not isinstance(j.get("icons", {}), dict):
            raise ValueError(f"{file}: expected {{\"catalogue\": TEXT, \"icons\": {{PATH: FILE}}}}")
        base = os.path.dirname(os.path.abspath(file))
        self.text = j["catalogue"]
        self.icons = {path: os.path.join(base, rel) for path, rel in j.get("icons", {}).items()}
        for path, f in self.icons.items():
            if not os.path.isfile(f):
                raise ValueError(f"{file}: icon {path} names a missing file {f}")
        self.clicks = {}
        self.lock = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    server_version = "truckgame-web"
    cache = {}  # path -> (mtime, gzipped bytes)

    def log_message(self, fmt, *args):
        if self.server.verbose:
            sys.stderr.write("serve: " + fmt % args + "\n")

    def answer(self, status, body, ctype="text/plain; charset=utf-8", extra=None):
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-cache")
        for k, v in (extra or {}).items():
            self.send_header(k, v)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def do_POST(self):
        path = urllib.parse.urlsplit(self.path).path
        if path not in PROMO_PATHS:
            return self.answer(404, b"not found")
        try:
            n = int(self.headers.get("Content-Length") or 0)
        except ValueError:
            n = -1
        if n < 0:
            return self.answer(400, b"Content-Length is not a length")
        if n > 65536:
            return self.answer(413, b"form too large")
        form = urllib.parse.parse_qs(self.rfile.read(n).decode("utf-8", "replace"), keep_blank_values=True)
        action = form.get("Action", [""])[0]
        cat = self.server.catalogue
        if action == "getApps":
            base = f"http://{self.headers.get('Host') or '%s:%d' % self.server.server_address[:2]}"
            return self.answer(200, cat.text.replace("{base}", base).encode("utf-8"), "text/html; charset=utf-8")
        if action == "clickApp":
            package = form.get("package", [""])[0]
            if not package:
                return self.answer(400, b"clickApp needs a package")
            with cat.lock:
                cat.clicks[package] = cat.clicks.get(package, 0) + 1
            return self.answer(200, b"ok")
        return self.answer(400, f'unknown Action "{action}"'.encode("utf-8"))

    def do_HEAD(self):
        self.do_GET()

    def do_GET(self):
        path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
        cat = self.server.catalogue
        if path in cat.icons:
            return self.send_file(cat.icons[path])
        if path.endswith("/"):
            path += "index.html"
        root = self.server.root
        file = os.path.realpath(os.path.join(root, path.lstrip("/")))
        # Nothing outside the site folder.
        if not file.startswith(root + os.sep) or not os.path.isfile(file):
            return self.answer(404, b"not found")
        self.send_file(file)

    def send_file(self, file):
        ext = os.path.splitext(file)[1].lower()
        ctype = TYPES.get(ext, "application/octet-stream")
        if ext in COMPRESSED and "gzip" in (self.headers.get("Accept-Encoding") or ""):
            mtime = os.path.getmtime(file)
            hit = Handler.cache.get(file)
            if not hit or hit[0] != mtime:
                with open(file, "rb") as f:
                    hit = (mtime, gzip.compress(f.read(), 9))
                Handler.cache[file] = hit
            return self.answer(200, hit[1], ctype, {"Content-Encoding": "gzip", "Vary": "Accept-Encoding"})
        with open(file, "rb") as f:
            self.answer(200, f.read(), ctype)


def make_server(root, port, catalogue, verbose=False):
    s = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
    s.daemon_threads = True
    s.root = os.path.realpath(root)
    s.catalogue = Catalogue(catalogue)
    s.verbose = verbose
    return s


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--root", required=True, help="the site folder (build-web/site)")
    p.add_argument("--port", type=int, default=8000, help="port on 127.0.0.1 (0: any free one)")
    p.add_argument("--catalogue", default=os.path.join(HERE, "..", "scenes", "promo", "server", "catalogue.json"))
    p.add_argument("--log", action="store_true", help="print every request")
    a = p.parse_args()
    if not os.path.isfile(os.path.join(a.root, "index.html")):
        sys.exit(f"serve: {a.root} holds no built game (run scripts/web.sh --build)")
    try:
        s = make_server(a.root, a.port, a.catalogue, a.log)
    except (OSError, ValueError) as e:
        sys.exit(f"serve: {e}")
    print(f"serving the game at http://127.0.0.1:{s.server_address[1]}/ (Ctrl-C stops)", flush=True)
    try:
        s.serve_forever()
    except KeyboardInterrupt:
        pass
    for package, n in sorted(s.catalogue.clicks.items()):
        print(f"clicks: {package} {n}")


if __name__ == "__main__":
    main()

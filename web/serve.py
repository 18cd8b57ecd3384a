#!/usr/bin/python3
"""Serves the built site on 127.0.0.1 the way it is meant to be served.

- A file with a .br or .gz copy beside it is sent compressed when the browser accepts that encoding
  (brotli first), with Content-Encoding and Vary: Accept-Encoding.
- Names carrying a content hash (index.1a2b3c4d5e6f.wasm) never change: cached for a year, immutable.
  The page and the service worker must be looked at again on every visit: no-cache.
usage: serve.py FOLDER [PORT]
"""
import http.server
import os
import re
import sys
import urllib.parse

TYPES = {
    '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.wasm': 'application/wasm',
    '.data': 'application/octet-stream', '.webmanifest': 'application/manifest+json', '.json': 'application/json',
    '.png': 'image/png', '.jsonl': 'text/plain; charset=utf-8',
}
VERSIONED = re.compile(r'\.[0-9a-f]{12}\.[A-Za-z0-9]+$')


def cache_control(name):
    return 'public, max-age=31536000, immutable' if VERSIONED.search(name) else 'no-cache'


class Handler(http.server.BaseHTTPRequestHandler):
    root = '.'

    def do_HEAD(self):
        self.respond(send_body=False)

    def do_GET(self):
        self.respond(send_body=True)

    def respond(self, send_body):
        name = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
        if name.endswith('/'):
            name += 'index.html'
        path = os.path.realpath(os.path.join(self.root, name.lstrip('/')))
        if not path.startswith(self.root + os.sep) or not os.path.isfile(path):
            self.send_error(404)
            return
        accepted = {part.split(';')[0].strip() for part in self.headers.get('Accept-Encoding', '').split(',')}
        encoding, body_path = None, path
        for candidate, suffix in (('br', '.br'), ('gzip', '.gz')):
            if candidate in accepted and os.path.isfile(path + suffix):
                encoding, body_path = candidate, path + suffix
                break
        with open(body_path, 'rb') as file:
            body = file.read()
        self.send_response(200)
        self.send_header('Content-Type', TYPES.get(os.path.splitext(path)[1], 'application/octet-stream'))
        self.send_header('Content-Length', str(len(body)))
        self.send_header('Cache-Control', cache_control(os.path.basename(path)))
        self.send_header('Vary', 'Accept-Encoding')
        if encoding:
            self.send_header('Content-Encoding', encoding)
        self.end_headers()
        if send_body:
            self.wfile.write(body)


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit('usage: serve.py FOLDER [PORT]')
    Handler.root = os.path.realpath(sys.argv[1])
    port = int(sys.argv[2]) if len(sys.argv) == 3 else 8080
    server = http.server.ThreadingHTTPServer(('127.0.0.1', port), Handler)
    print('Serving ' + Handler.root + ' at http://127.0.0.1:' + str(server.server_address[1]) + '/ (Ctrl-C stops)',
          flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == '__main__':
    main()

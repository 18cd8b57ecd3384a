#!/usr/bin/python3
"""Turns the linked page into the site that is served.

Every file but the page (index.html) and the service worker (sw.js) gets a hash of its content in its
name, so a browser may keep it for good and a new version never meets an old file; the page learns the
names from a table written into it, the worker from its precache list. Beside each file go .gz and .br
copies, compressed once here, for a server to send in place of the file (web/serve.py does).
usage: package.py LINKED_FOLDER ICON_FOLDER WEB_SOURCE_FOLDER SITE_FOLDER
"""
import gzip
import hashlib
import json
import pathlib
import re
import shutil
import subprocess
import sys

import brotli

NAME = 'Zorblings'
SHORT_NAME = 'Zorblings'
DESCRIPTION = 'Steer your character around a toy world, buy zorblings from the conveyor and let them earn.'
THEME = '#1d2433'
BACKGROUND = '#1d2433'
ZOPFLI = shutil.which('zopfli')


def hashed(name, data):
    stem, dot, suffix = name.partition('.')
    return stem + '.' + hashlib.sha256(data).hexdigest()[:12] + dot + suffix


def compact(text):
    """The page or the worker without what is there for people: comments, indentation, blank lines. Both
    are written to survive it (no line continues a string, and the file table's markers stay)."""
    text = re.sub(r'<!--.*?-->', '', text, flags=re.S)
    text = re.sub(r'/\* [^*]*\*/', '', text)
    lines = (line.strip() for line in text.split('\n'))
    return '\n'.join(line for line in lines if line and not line.startswith('//')) + '\n'


def compress(path):
    data = path.read_bytes()
    gz = pathlib.Path(str(path) + '.gz')
    # zopfli packs a few per cent tighter than gzip -9, in the same format; both leave the time out of the
    # header, so the same input gives the same bytes.
    if ZOPFLI:
        gz.write_bytes(subprocess.run([ZOPFLI, '--i5', '-c', str(path)], check=True, stdout=subprocess.PIPE).stdout)
    else:
        with open(gz, 'wb') as raw:
            with gzip.GzipFile(filename='', mode='wb', fileobj=raw, compresslevel=9, mtime=0) as out:
                out.write(data)
    pathlib.Path(str(path) + '.br').write_bytes(brotli.compress(data, quality=11))


def main():
    linked, icons, web, site = (pathlib.Path(a) for a in sys.argv[1:5])
    if site.exists():
        shutil.rmtree(site)
    site.mkdir(parents=True)
    names = {}

    def publish(name, data):
        final = hashed(name, data)
        (site / final).write_bytes(data)
        names[name] = final
        return final

    data = (linked / 'index.data').read_bytes()
    script = (linked / 'index.js').read_text(encoding='utf-8')
    # The packer gives each build a random id for its content (used only to cache it in IndexedDB, which
    # the page does not): one made from the content instead, so the same sources give the same script.
    digest = hashlib.sha256(data).hexdigest()
    uuid = '-'.join((digest[0:8], digest[8:12], digest[12:16], digest[16:20], digest[20:32]))
    script = re.sub(r'"package_uuid":\s*"[0-9a-fA-F-]+"', '"package_uuid":"' + uuid + '"', script)
    publish('index.js', script.encode('utf-8'))
    publish('index.wasm', (linked / 'index.wasm').read_bytes())
    publish('index.data', data)
    icon_entries = []
    for purpose, prefix in (('any', 'icon'), ('maskable', 'icon-maskable')):
        for size in (192, 512):
            file = prefix + '-' + str(size) + '.png'
            icon_entries.append({'src': publish(file, (icons / file).read_bytes()),
                                 'sizes': str(size) + 'x' + str(size), 'type': 'image/png', 'purpose': purpose})
    manifest = {
        'name': NAME, 'short_name': SHORT_NAME, 'description': DESCRIPTION, 'id': './', 'start_url': './',
        'scope': './', 'display': 'fullscreen', 'display_override': ['fullscreen', 'standalone'],
        'orientation': 'any', 'theme_color': THEME, 'background_color': BACKGROUND, 'icons': icon_entries,
    }
    publish('manifest.webmanifest', (json.dumps(manifest, indent=1) + '\n').encode())

    page = (linked / 'index.html').read_text(encoding='utf-8')
    for name in ('index.js', 'manifest.webmanifest', 'icon-192.png'):
        page = page.replace('"' + name + '"', '"' + names[name] + '"')
    table = json.dumps(names, sort_keys=True)
    page, count = re.subn(r'/\*files\*/.*?/\*end\*/', lambda _: '/*files*/' + table + '/*end*/', page, count=1)
    if count != 1:
        sys.exit('package.py: index.html has no file table to fill')
    page = compact(page)
    (site / 'index.html').write_text(page, encoding='utf-8')

    # The version: what the page and its files are, so any change gives a new worker and a new cache.
    files = sorted(names.values())
    version = hashlib.sha256((page + '\n'.join(files)).encode()).hexdigest()[:12]
    worker = (web / 'sw.js').read_text(encoding='utf-8')
    worker = worker.replace("const VERSION = 'unpackaged';", 'const VERSION = ' + json.dumps(version) + ';')
    worker = worker.replace('const FILES = [];', 'const FILES = ' + json.dumps(files) + ';')
    (site / 'sw.js').write_text(compact(worker), encoding='utf-8')

    for path in sorted(site.iterdir()):
        if path.suffix != '.png':  # already compressed
            compress(path)


if __name__ == '__main__':
    main()

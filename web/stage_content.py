#!/usr/bin/python3
"""Copies the content folder as the page packs it: every JSON file without the indentation and spaces that
make it readable (a third of its bytes), the notes for people (*.md) left out, anything else as it is.
Files the source no longer has are removed; unchanged ones are not rewritten.
usage: stage_content.py CONTENT_FOLDER STAGED_FOLDER
"""
import json
import pathlib
import sys


def staged_bytes(path):
    data = path.read_bytes()
    if path.suffix != '.json':
        return data
    try:
        value = json.loads(data)
    except ValueError:
        return data  # the game reports what is wrong with it; the page must see the same file
    return json.dumps(value, ensure_ascii=False, separators=(',', ':')).encode('utf-8')


def main():
    source, staged = (pathlib.Path(a) for a in sys.argv[1:3])
    wanted = set()
    for path in sorted(source.rglob('*')):
        if not path.is_file() or path.suffix == '.md':
            continue
        relative = path.relative_to(source)
        wanted.add(relative)
        target = staged / relative
        data = staged_bytes(path)
        if not target.is_file() or target.read_bytes() != data:
            target.parent.mkdir(parents=True, exist_ok=True)
            target.write_bytes(data)
    if staged.exists():
        for path in sorted(staged.rglob('*'), reverse=True):
            if path.is_file() and path.relative_to(staged) not in wanted:
                path.unlink()
            elif path.is_dir() and not any(path.iterdir()):
                path.rmdir()


if __name__ == '__main__':
    main()

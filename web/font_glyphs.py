#!/usr/bin/env python3
"""Writes the characters the game can show, for cutting the font down to them.

Printable ASCII and Latin-1 always (numbers, names, the log), plus every other character that appears in
the content files or in the game's and the user interface's sources (the infinity sign of an endless
balance, an ellipsis in a notice).
usage: font_glyphs.py SOURCE_ROOT OUTPUT
"""
import pathlib
import sys


def main():
    root, output = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    chars = {chr(c) for c in range(0x20, 0x7F)} | {chr(c) for c in range(0xA0, 0x100)}
    chars |= {'\u2013', '\u2014', '\u2026', '\ufffd'}
    for folder, suffixes in (('content', {'.json'}), ('game', {'.cpp', '.h'}), ('engine/ui', {'.cpp', '.h'}),
                             ('app', {'.cpp', '.h'})):
        for path in sorted((root / folder).rglob('*')):
            if path.is_file() and path.suffix in suffixes:
                chars |= {c for c in path.read_text(encoding='utf-8', errors='ignore') if ord(c) > 0x7E}
    chars = sorted(c for c in chars if c.isprintable() or c == '\u00a0')
    text = ''.join(chars) + '\n'
    # Only rewritten when it changes, so the font is cut again only then.
    if not output.exists() or output.read_text(encoding='utf-8') != text:
        output.write_text(text, encoding='utf-8')


if __name__ == '__main__':
    main()

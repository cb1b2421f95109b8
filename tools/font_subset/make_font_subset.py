#!/usr/bin/python3
"""The game's font: the source font cut down to the characters the game can show.

    tools/font_subset/make_font_subset.py [--source FONT] [--out FILE]
    tools/font_subset/make_font_subset.py --check [--font FILE] [--assets DIR] [--sources DIR]

The characters are those of every text in the assets (every string in the scene,
template and deployment files), of every string literal in the game's code (the texts
it builds: numbers, labels, the advert's lines) and printable ASCII. Without --check it
writes the subset (the same bytes for the same inputs). With --check it reads the
shipped font and lists every text with a character the font lacks; running the tool
without --check mends that.
"""

import argparse
import io
import json
import os
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
SOURCE_FONT = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"  # fonts-wqy-microhei
SOURCE_FACE = 0  # WenQuanYi Micro Hei (face 1 is its monospaced twin)
SHIPPED_FONT = os.path.join(ROOT, "assets", "fonts", "wqy-microhei-subset.ttf")
ASCII = "".join(chr(c) for c in range(0x20, 0x7F))
ASSET_SUFFIXES = (".json",)
CODE_SUFFIXES = (".cpp", ".h")


class Text:
    """One text as written in a file, and where."""

    def __init__(self, value, path, line):
        self.value, self.path, self.line = value, path, line

    def where(self):
        return f"{os.path.relpath(self.path, ROOT)}:{self.line}"


def _decode_c_escapes(body):
    out, i = [], 0
    simple = {"n": "\n", "t": "\t", "r": "\r", "0": "\0", "\\": "\\", '"': '"', "'": "'",
              "a": "\a", "b": "\b", "f": "\f", "v": "\v", "?": "?"}
    while i < len(body):
        c = body[i]
        if c == "\\" and i + 1 < len(body):
            e = body[i + 1]
            if e == "x":
                j = i + 2
                while j < len(body) and body[j] in "0123456789abcdefABCDEF":
                    j += 1
                out.append(chr(int(body[i + 2:j], 16)))
                i = j
                continue
            if e in "uU":
                n = 4 if e == "u" else 8
                out.append(chr(int(body[i + 2:i + 2 + n], 16)))
                i += 2 + n
                continue
            out.append(simple.get(e, e))
            i += 2
            continue
        out.append(c)
        i += 1
    return "".join(out)


def _raw_prefix(text, i):
    """Whether the quote at i opens a raw string literal (R"..., u8R"...)."""
    if i == 0 or text[i - 1] != "R":
        return False
    j = i - 1
    while j > 0 and (text[j - 1].isalnum() or text[j - 1] == "_"):
        j -= 1
    return text[j:i - 1] in ("", "u8", "u", "U", "L")


def string_literals(text, path, json_escapes):
    """The string literals of a C++ or JSON-with-comments file, comments skipped."""
    found, i, line, n = [], 0, 1, len(text)
    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
            i += 1
        elif text.startswith("//", i):
            end = text.find("\n", i)
            i = n if end < 0 else end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            line += text.count("\n", i, end)
            i = end
        elif c == '"' and not json_escapes and _raw_prefix(text, i):
            open_paren = text.index("(", i)
            close = ")" + text[i + 1:open_paren] + '"'
            end = text.index(close, open_paren)
            found.append(Text(text[open_paren + 1:end], path, line))
            line += text.count("\n", i, end)
            i = end + len(close)
        elif c == "'" and not json_escapes:
            # A character literal (or a digit separator, which this skips harmlessly).
            j = i + 1
            while j < n and text[j] != "'" and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            i = j + 1
        elif c == '"':
            j = i + 1
            while j < n and text[j] != '"':
                j += 2 if text[j] == "\\" else 1
            body = text[i + 1:j]
            value = json.loads('"' + body + '"') if json_escapes else _decode_c_escapes(body)
            found.append(Text(value, path, line))
            line += body.count("\n")
            i = j + 1
        else:
            i += 1
    return found


def _files(folder, suffixes):
    for dirpath, dirnames, filenames in os.walk(folder):
        dirnames.sort()
        for name in sorted(filenames):
            if name.endswith(suffixes):
                yield os.path.join(dirpath, name)


def game_texts(asset_dir, source_dir):
    """Every text the game can show: the assets' strings and the code's literals."""
    texts = []
    for suffixes, folder, json_escapes in ((ASSET_SUFFIXES, asset_dir, True),
                                           (CODE_SUFFIXES, source_dir, False)):
        for path in _files(folder, suffixes):
            with open(path, encoding="utf-8") as f:
                texts += string_literals(f.read(), path, json_escapes)
    return texts


def shown_characters(value):
    # Line breaks are layout, not glyphs.
    return {c for c in value if c not in "\n\r\t\0"}


def characters(texts):
    chars = set(ASCII)
    for t in texts:
        chars |= shown_characters(t.value)
    return chars


def missing(texts, covered):
    """(text, characters the font lacks) for every text it does not cover."""
    out = []
    for t in texts:
        lacking = sorted(shown_characters(t.value) - covered)
        if lacking:
            out.append((t, lacking))
    return out


def describe(c):
    return f"「{c}」 U+{ord(c):04X}"


def make_subset(source, face, chars):
    font = TTFont(source, fontNumber=face, recalcTimestamp=False)
    options = subset.Options()
    options.name_IDs = ["*"]  # the copyright, licence and font names stay
    options.name_languages = ["*"]
    options.notdef_outline = True  # a character it lacks shows as a box, not as nothing
    options.hinting = False  # the game's rasteriser does not hint
    options.layout_features = []  # nor shape
    options.recalc_timestamp = False  # the same bytes every run
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=[ord(c) for c in chars])
    subsetter.subset(font)
    out = io.BytesIO()
    font.save(out)
    return out.getvalue()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--check", action="store_true",
                        help="check that the shipped font covers every text instead of writing it")
    parser.add_argument("--source", default=SOURCE_FONT, help="the font to cut down")
    parser.add_argument("--face", type=int, default=SOURCE_FACE, help="its face, in a collection")
    parser.add_argument("--out", default=SHIPPED_FONT, help="where the subset goes")
    parser.add_argument("--font", default=SHIPPED_FONT, help="the font --check reads")
    parser.add_argument("--assets", default=os.path.join(ROOT, "assets"))
    parser.add_argument("--sources", default=os.path.join(ROOT, "src"))
    args = parser.parse_args()

    texts = game_texts(args.assets, args.sources)
    if args.check:
        covered = set(chr(c) for c in TTFont(args.font, lazy=True).getBestCmap())
        gaps = missing(texts, covered)
        for t, lacking in gaps:
            print(f"{t.where()}: the font lacks {', '.join(describe(c) for c in lacking)} "
                  f"in the text {json.dumps(t.value, ensure_ascii=False)}")
        if gaps:
            print(f"{os.path.relpath(args.font, ROOT)} does not cover every text the game can show: "
                  f"run {os.path.relpath(__file__, ROOT)} to make it again, and commit it")
            return 1
        print(f"{os.path.relpath(args.font, ROOT)} covers all {len(texts)} texts")
        return 0

    covered = set(chr(c) for c in TTFont(args.source, fontNumber=args.face, lazy=True).getBestCmap())
    gaps = missing(texts, covered)
    for t, lacking in gaps:
        print(f"{t.where()}: the source font {args.source} has no "
              f"{', '.join(describe(c) for c in lacking)} for the text "
              f"{json.dumps(t.value, ensure_ascii=False)}", file=sys.stderr)
    if gaps:
        return 1
    data = make_subset(args.source, args.face, characters(texts))
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    with open(args.out, "wb") as f:
        f.write(data)
    print(f"{args.out}: {len(characters(texts))} characters, {len(data)} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""Trims the shipped fonts to the characters the game can show.

Reads each font from its Debian package (fonts-dejavu-core, fonts-noto-core) when installed,
else the copy already in content/fonts, and writes the trimmed font to content/fonts. Needs
Debian's python3-fonttools; run it with /usr/bin/python3 (a pyenv python lacks the module).

    /usr/bin/python3 tools/fonts/trim_fonts.py [--out DIR] [--check]

--check writes nothing and exits 1 when a shipped font differs from a trim of the installed
whole font (the output is the same byte for byte on every run).
"""
import argparse
import io
import os
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# file name -> where the Debian package installs the whole font
FONTS = {
    "DejaVuSans.ttf": "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "NotoSans-Bold.ttf": "/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf",
    "NotoSerifDisplay-Bold.ttf": "/usr/share/fonts/truetype/noto/NotoSerifDisplay-Bold.ttf",
}

# What the five languages and the code-drawn labels use, with a margin: whole blocks rather
# than the exact letters, so a new text in a shipped language rarely needs a new trim.
RANGES = [
    (0x0020, 0x007E),  # Basic Latin
    (0x00A0, 0x00FF),  # Latin-1 Supplement (× and ÷ too)
    (0x0100, 0x017F),  # Latin Extended-A
    (0x02B0, 0x02FF),  # spacing modifiers (typographic accents, ˆ ˜)
    (0x0300, 0x036F),  # combining accents (Russian stress marks)
    (0x0400, 0x04FF),  # Cyrillic
    (0x2000, 0x206F),  # General Punctuation
    (0x20A0, 0x20CF),  # currency signs
    (0x2100, 0x214F),  # letterlike symbols (№, ™)
    (0x2190, 0x2199),  # plain arrows
    (0x2212, 0x2215),  # minus, minus-or-plus, dot plus, division slash
    (0xFFFD, 0xFFFD),  # replacement character
]
# Single symbols a label might plausibly use: bullets, stars, checks, hearts, comparisons.
SYMBOLS = "∙√∞≈≠≤≥■□▲△▶▷▼▽◀◁◆◇○●◊★☆♥✓✔✗✘"
MINUS, EN_DASH = 0x2212, 0x2013


def options():
    o = subset.Options()
    # Kerning, hinting and names stay as they were, so the trimmed font draws the same pixels
    # as the whole one (FreeType's light hinting can shade the edges of an fi/ff/fl ligature
    # a little differently, since it looks at the whole glyph set), and the licence stays in
    # the name table. Only the shaper's default features are kept: alternates and small caps
    # that no text asks for go.
    o.legacy_kern = True
    o.hinting = True
    o.hinting_tables = ["*"]
    o.name_IDs = ["*"]
    o.name_languages = ["*"]
    o.name_legacy = True
    o.notdef_outline = True
    o.notdef_glyph = True
    o.glyph_names = False
    o.symbol_cmap = True
    o.legacy_cmap = True
    o.drop_tables = [t for t in o.drop_tables if t not in ("kern",)] + ["DSIG", "FFTM"]
    return o


def trim(source):
    font = TTFont(source, recalcTimestamp=False)
    sub = subset.Subsetter(options())
    sub.populate(unicodes=[u for lo, hi in RANGES for u in range(lo, hi + 1)] + [ord(c) for c in SYMBOLS])
    sub.subset(font)
    # Debian's Noto has no minus sign, which the buff texts use ("−10 %"); the en dash of the
    # same font stands in for it rather than the missing-glyph box.
    for table in font["cmap"].tables:
        if table.isUnicode() and MINUS not in table.cmap and EN_DASH in table.cmap:
            table.cmap[MINUS] = table.cmap[EN_DASH]
    buf = io.BytesIO()
    font.save(buf)
    return buf.getvalue()


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", default=os.path.join(ROOT, "content", "fonts"))
    ap.add_argument("--check", action="store_true")
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)
    stale = False
    for name, system in FONTS.items():
        shipped = os.path.join(args.out, name)
        source = system if os.path.isfile(system) else shipped
        if args.check and source == shipped:
            print(f"{name}: no whole font to compare with ({system} is not installed)")
            continue
        data = trim(source)
        old = open(shipped, "rb").read() if os.path.isfile(shipped) else b""
        if args.check:
            if data != old:
                print(f"{shipped}: differs from a trim of {source}")
                stale = True
            continue
        if data != old:
            with open(shipped + ".tmp", "wb") as f:
                f.write(data)
            os.replace(shipped + ".tmp", shipped)
        print(f"{name}: {os.path.getsize(source)} -> {len(data)} bytes (from {source})")
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main())

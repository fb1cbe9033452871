# SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
# SPDX-License-Identifier: MIT
"""Writes a WOFF2 font holding only the glyphs the console can show: the 256
characters of code page 437, as listed in console/core/cp437.h. Its modified
time is SOURCE_DATE_EPOCH when that is set (fontTools reads it), so that the
same sources give the same bytes.

Usage: subset_font.py CP437_HEADER FONT_FILE OUTPUT_WOFF2
"""
import re
import sys

from fontTools import subset
from fontTools.ttLib import TTFont


def cp437_characters(header_path):
    with open(header_path, encoding="utf-8") as header:
        text = header.read()
    table = re.search(r"cp437_glyphs\s*=\s*\{(.*?)\};", text, re.S)
    if not table:
        sys.exit(f"{header_path}: no cp437_glyphs table")
    characters = []
    for literal in re.findall(r"U'(\\u[0-9A-Fa-f]{4}|\\'|\\\\|[^'\\])'", table.group(1)):
        characters.append(chr(int(literal[2:], 16)) if literal.startswith("\\u") else literal[-1])
    if len(characters) != 256:
        sys.exit(f"{header_path}: {len(characters)} glyphs in cp437_glyphs, not 256")
    return characters


def main(header_path, font_path, output_path):
    code_points = sorted({ord(character) for character in cp437_characters(header_path)})
    font = TTFont(font_path)
    missing = [point for point in code_points if point not in font.getBestCmap()]
    if missing:
        sys.exit(f"{font_path} lacks " + " ".join(f"U+{point:04X}" for point in missing))
    options = subset.Options()
    options.flavor = "woff2"
    options.layout_features = []
    options.hinting = False
    options.desubroutinize = True
    options.name_IDs = ["*"]
    options.drop_tables += ["FFTM"]
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=code_points)
    subsetter.subset(font)
    font.flavor = "woff2"
    font.save(output_path)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])

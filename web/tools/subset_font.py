# SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
# SPDX-License-Identifier: MIT
"""Writes the WOFF2 fonts holding only the glyphs the console can show: the 256
characters of code page 437, as listed in console/core/cp437.h, cut into the
files the style sheet's @font-face rules name, each with the characters of its
rule's unicode-range; every character goes into exactly one of them. Their
modified time is SOURCE_DATE_EPOCH when that is set (fontTools reads it), so
that the same sources give the same bytes.

Usage: subset_font.py CP437_HEADER FONT_FILE STYLE_SHEET OUTPUT_WOFF2...
"""
import os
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


def listed(points):
    return " ".join(f"U+{point:04X}" for point in sorted(points))


def unicode_range(style_path, file_name):
    """The code points of the unicode-range of the @font-face rule whose src is file_name."""
    with open(style_path, encoding="utf-8") as style:
        rules = re.findall(r"@font-face\s*\{(.*?)\}", style.read(), re.S)
    for rule in rules:
        if f'url("{file_name}")' in rule:
            declared = re.search(r"unicode-range:\s*([^;]*);", rule)
            if not declared:
                sys.exit(f"{style_path}: the @font-face of {file_name} has no unicode-range")
            points = set()
            for span in declared.group(1).split(","):
                first, _, last = span.strip().removeprefix("U+").partition("-")
                points.update(range(int(first, 16), int(last or first, 16) + 1))
            return points
    sys.exit(f"{style_path}: no @font-face with {file_name}")


def subset_font(font_path, code_points, output_path):
    options = subset.Options()
    options.flavor = "woff2"
    options.layout_features = []
    options.hinting = False
    options.desubroutinize = True
    options.name_IDs = ["*"]
    options.drop_tables += ["FFTM"]
    font = TTFont(font_path)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=code_points)
    subsetter.subset(font)
    font.flavor = "woff2"
    font.save(output_path)


def main(header_path, font_path, style_path, *output_paths):
    code_points = {ord(character) for character in cp437_characters(header_path)}
    font_points = TTFont(font_path).getBestCmap()
    missing = [point for point in code_points if point not in font_points]
    if missing:
        sys.exit(f"{font_path} lacks {listed(missing)}")
    shares = [code_points & unicode_range(style_path, os.path.basename(path)) for path in output_paths]
    unplaced = code_points.difference(*shares)
    twice = [point for point in code_points if sum(point in share for share in shares) > 1]
    if unplaced or twice:
        sys.exit(f"{style_path}: ranges hold no file for {listed(unplaced)}; two for {listed(twice)}")
    for share, path in zip(shares, output_paths):
        subset_font(font_path, sorted(share), path)


if __name__ == "__main__":
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    main(*sys.argv[1:])

#!/usr/bin/python3
"""Writes resources/fonts/glyphless.ttf: a TrueType font whose one glyph draws nothing and is
half an em wide. Searchable PDFs use it for their invisible text layer; the file is checked in,
and this script remakes it (Debian's python3-fonttools)."""
import sys
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

out = sys.argv[1] if len(sys.argv) > 1 else "resources/fonts/glyphless.ttf"
builder = FontBuilder(1000, isTTF=True)
builder.setupGlyphOrder([".notdef", "blank"])
builder.setupCharacterMap({0x20: "blank"})
empty = TTGlyphPen(None).glyph()
builder.setupGlyf({".notdef": empty, "blank": empty})
builder.setupHorizontalMetrics({".notdef": (500, 0), "blank": (500, 0)})
builder.setupHorizontalHeader(ascent=1000, descent=0)
builder.setupNameTable({"familyName": "GlyphLess", "styleName": "Regular"})
builder.setupOS2(sTypoAscender=1000, sTypoDescender=0, usWinAscent=1000, usWinDescent=0)
builder.setupPost()
builder.updateHead(created=0, modified=0)
builder.save(out)

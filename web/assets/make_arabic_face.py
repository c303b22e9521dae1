#!/usr/bin/env python3
"""Writes the punctuation faces of the page's Arabic face into fonts/: the
brackets, the Arabic comma, semicolon and question mark, the guillemets and
the Latin stops of Noto Sans Arabic (the brackets, which it lacks, from Noto
Sans), as Debian ships both in fonts-noto-core, each face with the Arabic
face's metrics. arabic-face.css takes these characters from them and the rest
from Noto Sans Arabic itself: the web view misplaces or drops a word's tanwin
when a mark of punctuation follows it in the same face (and so in the same
shaping run), as in "(إن كان مختلفاً)" or "«مجدداً»". Run it again after
taking newer faces; it needs python3-fonttools."""
import copy
from pathlib import Path

from fontTools import subset
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables import ttProgram

SYSTEM = Path("/usr/share/fonts/truetype/noto")
OUT = Path(__file__).resolve().parent / "fonts"
BRACKETS = [0x28, 0x29, 0x5B, 0x5D, 0x7B, 0x7D]
# Keep in step with the unicode-range of the punctuation faces in arabic-face.css.
PUNCTUATION = BRACKETS + [0x21, 0x2C, 0x2D, 0x2E, 0x3A, 0xAB, 0xBB, 0x60C, 0x61B, 0x61F]


def punctuation_face(arabic_path, latin_path, out_path):
    arabic = TTFont(arabic_path)
    latin = TTFont(latin_path)
    assert arabic["head"].unitsPerEm == latin["head"].unitsPerEm
    latin_map = latin.getBestCmap()
    order = arabic.getGlyphOrder()
    for code in BRACKETS:
        name = latin_map[code]
        assert name not in order, name
        glyph = copy.deepcopy(latin["glyf"][name])
        # The outline only: its hinting program belongs to the other face's tables.
        glyph.program = ttProgram.Program()
        glyph.program.fromBytecode(b"")
        order.append(name)
        arabic["glyf"][name] = glyph
        arabic["hmtx"][name] = latin["hmtx"][name]
        for table in arabic["cmap"].tables:
            if table.isUnicode():
                table.cmap[code] = name
    arabic.setGlyphOrder(order)
    arabic["maxp"].numGlyphs = len(order)
    options = subset.Options()
    options.layout_features = ["*"]
    options.name_IDs = ["*"]
    options.notdef_outline = True
    options.hinting = False
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=PUNCTUATION)
    subsetter.subset(arabic)
    arabic.save(out_path)


for weight in ("Regular", "Bold"):
    punctuation_face(
        SYSTEM / f"NotoSansArabic-{weight}.ttf",
        SYSTEM / f"NotoSans-{weight}.ttf",
        OUT / f"NotoSansArabicPunctuation-{weight}.ttf",
    )

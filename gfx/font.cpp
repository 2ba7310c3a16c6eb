// The 6 by 8 bitmap font: the glyph table loaded from SYS/FONT.DAT and text
// drawn with it. A rendering pass draws tens of thousands of glyph cells, so
// each glyph also keeps the list of its lit cells and a whole string is drawn
// under one hold of the surface lock.
#include "gfx/font.h"

#include <algorithm>

#include "base/fields.h"
#include "base/textfile.h"
#include "gfx/surface_internal.h"

namespace {

const int kGlyphCount = 256, kGlyphRows = kGlyphCellHeight, kGlyphColumns = kGlyphCellWidth;

struct LitCell {
    uint8_t row, column;
};
struct LitGlyph {
    int count = 0;
    LitCell cells[kGlyphRows * kGlyphColumns];
};
LitGlyph litGlyphs[kGlyphCount];
GlyphInk inks[kGlyphCount];
uint64_t loads = 0;
bool drawGlyphs = true;

// What the glyph record keeps of one glyph: a glyph at scale 1 as itself; a
// larger one ends what it covers and is kept with its scale, which only a
// screen reader's reading of the message band asks for.
void keepGlyph(SurfaceBuffer& s, int64_t left, int64_t yCells, int scale, uint8_t code) {
    const int64_t top = (yCells + 1) * scale;
    if (left < -kGlyphCellWidth * scale || left >= s.width || top >= s.height) return;
    if (scale == 1) {
        recordGlyph(s, int(left), int(top), code);
        return;
    }
    forgetGlyphs(s, int(left), int(top), int(left) + kGlyphCellWidth * scale - 1,
                 int(top) + kGlyphCellHeight * scale - 1, false);
    recordGlyph(s, int(left), int(top), code, scale);
}

}  // namespace

void loadFont(const std::string& path) {
    // Glyph 0 is never in the file: the cells of 1 to 255, row by row, each
    // non-zero when lit. A closed handle reads 0 for every field, so a
    // missing file leaves a blank font.
    static int32_t cells[kGlyphCount][kGlyphRows][kGlyphColumns];
    FileHandle file;
    openFile(file, path, FileMode::Input);
    readIntFields(file, &cells[1][0][0], (kGlyphCount - 1) * kGlyphRows * kGlyphColumns);
    closeFile(file);
    for (int c = 1; c < kGlyphCount; ++c) {
        LitGlyph& g = litGlyphs[c];
        g.count = 0;
        for (int r = 0; r < kGlyphRows; ++r)
            for (int k = 0; k < kGlyphColumns; ++k)
                if (cells[c][r][k] != 0) g.cells[g.count++] = {uint8_t(r + 1), uint8_t(k + 1)};
        GlyphInk& ink = inks[c];
        ink = {g.count > 0, kGlyphColumns, kGlyphRows, -1, -1};
        for (int n = 0; n < g.count; ++n) {
            ink.left = std::min(ink.left, g.cells[n].column - 1);
            ink.right = std::max(ink.right, g.cells[n].column - 1);
            ink.top = std::min(ink.top, g.cells[n].row - 1);
            ink.bottom = std::max(ink.bottom, g.cells[n].row - 1);
        }
    }
    ++loads;
}

uint64_t fontLoads() { return loads; }

GlyphInk glyphInk(int code) { return code > 0 && code < kGlyphCount ? inks[code] : GlyphInk{}; }

void setGlyphsDrawn(bool drawn) { drawGlyphs = drawn; }

bool glyphsDrawn() { return drawGlyphs; }

bool fontHasGlyphs() {
    for (const LitGlyph& g : litGlyphs)
        if (g.count > 0) return true;
    return false;
}

// Only y snaps to the scale (truncating toward zero) and the glyph starts
// one cell below it; x is used as given.
void drawText(const std::string& text, int32_t colour, int x, int y, int scale) {
    if (text.empty() || !drawGlyphs) return;
    if (scale > 10) scale = 10;
    if (scale < 1) scale = 1;
    const int64_t yCells = y / scale;
    const uint8_t c8 = uint8_t(colour);
    SurfaceBuffer& s = surfaceBuffer();
    std::lock_guard<std::mutex> guard(s.lock);
    for (size_t i = 0; i < text.size(); ++i) {
        const LitGlyph& g = litGlyphs[uint8_t(text[i])];
        const int64_t left = int64_t(x) + int64_t(6) * scale * int64_t(i);
        if (s.keepGlyphs) keepGlyph(s, left, yCells, scale, uint8_t(text[i]));
        for (int n = 0; n < g.count; ++n) {
            const int64_t px = left + int64_t(g.cells[n].column - 1) * scale;
            const int64_t py = (yCells + g.cells[n].row) * scale;
            if (px + scale <= 0 || px >= s.width || py + scale <= 0 || py >= s.height) continue;
            if (scale == 1)
                putPixel(s, int(px), int(py), c8);
            else
                fillClipped(s, int(px), int(py), int(px) + scale - 1, int(py) + scale - 1, c8);
        }
    }
    const int64_t top = (yCells + 1) * scale, bottom = (yCells + kGlyphRows + 1) * scale - 1;
    if (bottom >= 0 && top < s.height) markRowsDirty(s, int(top), int(bottom));
}

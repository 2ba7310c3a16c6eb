// A synthetic font whose glyphs can be read back from the surface, so that
// a test states the text it expects to see instead of drawing a picture of
// it with the very calls under test.
#pragma once
#include <string>

#include "gfx/surface.h"
#include "tests/test_files.h"

// Glyph c: its top row fully lit, then c's bits in the second and third
// rows, the rest blank. So every drawn cell can be decoded, a space too,
// and the bottom row shows the fill or an underline.
inline void writeTestFont() {
    std::string out;
    for (int c = 1; c <= 255; ++c) {
        for (int r = 1; r <= 8; ++r) {
            for (int k = 1; k <= 6; ++k) {
                const bool lit = r == 1 || (r == 2 && ((c >> (k - 1)) & 1)) ||
                                 (r == 3 && k <= 2 && ((c >> (k + 5)) & 1));
                out += lit ? "-1" : "0";
                out += k < 6 ? "," : "\n";
            }
        }
    }
    writeFile("SYS/FONT.DAT", out);
}

inline bool rectIs(int x1, int y1, int x2, int y2, int colour) {
    for (int y = y1; y <= y2; ++y) {
        for (int x = x1; x <= x2; ++x) {
            if (surfacePixel(x, y) != colour) return false;
        }
    }
    return true;
}

// The characters drawn in `colour` at `scale` in cells from window x `x`,
// with the glyphs' top row at y `top`: `cells` of them, or as many as the
// surface holds. "." for a cell holding no glyph; trailing "." dropped.
inline std::string textAt(int x, int top, int colour, int scale = 1, int cells = -1) {
    const int cell = 6 * scale;
    if (cells < 0) cells = (surfaceWidth() - x) / cell;
    std::string s;
    for (int c = 0; c < cells; ++c, x += cell) {
        if (!rectIs(x, top, x + cell - 1, top, colour)) {
            s += '.';
            continue;
        }
        int code = 0;
        for (int k = 0; k < 6; ++k)
            code |= surfacePixel(x + scale * k, top + scale) == colour ? 1 << k : 0;
        for (int k = 0; k < 2; ++k)
            code |= surfacePixel(x + scale * k, top + 2 * scale) == colour ? 1 << (k + 6) : 0;
        s += char(code);
    }
    return s.substr(0, s.find_last_not_of('.') + 1);
}

// The text on window row r of the page, one character per cell from x 2.
inline std::string rowText(int r, int colour = 15) { return textAt(2, 8 * r, colour); }

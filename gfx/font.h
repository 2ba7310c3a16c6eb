// The 6 by 8 bitmap font of SYS/FONT.DAT and text drawn with it.
#pragma once
#include <cstdint>
#include <string>

// The font's cell: one character's pixels at scale 1. The page's grid of
// columns and rows (document/geometry.h) and the glyph record read back
// from the surface are made of it.
constexpr int kGlyphCellWidth = 6, kGlyphCellHeight = 8;

// Fills the glyph table from the font file, SYS/FONT.DAT unless another is
// named; a missing file leaves every glyph blank.
void loadFont(const std::string& path = "SYS/FONT.DAT");
// How many fonts have been loaded so far: whoever loaded one can tell
// whether it is still the one in use.
uint64_t fontLoads();
// Whether text lights any pixel (it does unless turned off): a tool that
// never reads the pixels text leaves is spared drawing every glyph.
void setGlyphsDrawn(bool drawn);
bool glyphsDrawn();
// Whether the loaded font lights any cell at all: a missing, empty or
// unreadable font file leaves every text invisible.
bool fontHasGlyphs();
// Draws text with its first glyph row one cell below (y / scale) * scale;
// x is not scaled. The scale is clamped to 1..10.
void drawText(const std::string& text, int32_t colour, int x, int y, int scale);

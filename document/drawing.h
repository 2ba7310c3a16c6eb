// Drawing the window's boxes, lines and rows of text at the places
// document/geometry.h gives, with coordinates that may lie far off the
// surface: a label of millions of characters must not cost more than the
// part that can reach it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "document/geometry.h"

void fillBox(const IntRect& r, int32_t colour);
void outlineBox(const IntRect& r, int32_t colour);
void drawHorizontalLine(const IntRect& r, int32_t colour);
// Text with its glyph cells on the row of an element at cursor x.
void drawOnRow(std::string_view s, int32_t colour, int64_t cursorX, int64_t row);
// The end of `text`, its last `chars` characters, in the small letters
// inside the box whose outline is `frame`, a pixel in from the interior's
// left: how the address bar, an edited field and the entry box show what
// they hold.
void drawTextEnd(const IntRect& frame, const std::string& text, int chars, int32_t colour);

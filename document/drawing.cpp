#include "document/drawing.h"

#include <algorithm>
#include <string>

#include "base/strings.h"
#include "gfx/font.h"
#include "gfx/surface.h"

namespace {

// Pulls an x coordinate into -1..width: everything beyond either edge is
// clipped anyway, so the pixels drawn stay the same.
int clampX(int64_t x) { return int(std::clamp<int64_t>(x, -1, surfaceWidth())); }

}  // namespace

void fillBox(const IntRect& r, int32_t colour) {
    fillRectangle(clampX(r.left), int(r.top), clampX(r.right), int(r.bottom), colour);
}

void outlineBox(const IntRect& r, int32_t colour) {
    drawRectangle(clampX(r.left), int(r.top), clampX(r.right), int(r.bottom), colour);
}

void drawHorizontalLine(const IntRect& r, int32_t colour) {
    drawLine(clampX(r.left), int(r.top), clampX(r.right), int(r.top), colour);
}

void drawOnRow(std::string_view s, int32_t colour, int64_t cursorX, int64_t row) {
    if (!glyphsDrawn()) return;
    const int64_t x = elementLeft(cursorX);
    // Characters that start right of the surface draw nothing.
    const int64_t visible = std::max<int64_t>(0, (int64_t(surfaceWidth()) - x + 5) / kCellWidth);
    const size_t n = size_t(std::min<int64_t>(visible, int64_t(s.size())));
    drawText(std::string(s.substr(0, n)), colour, int(x), int(rowTop(row) - 1), 1);
}

void drawTextEnd(const IntRect& frame, const std::string& text, int chars, int32_t colour) {
    drawText(rightChars(text, chars), colour, int(frame.left + 2), int(frame.top + 1), kSmallScale);
}

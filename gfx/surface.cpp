// The surface core: the pixel buffer and its drawing operations, shared by
// the three back ends, and the back end that serves the surface calls.
// Drawing is plain memory writes plus a record of the changed rows; a window
// back end copies those rows on its own thread. The input is in
// gfx/input.cpp.
#include "gfx/surface.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "gfx/surface_internal.h"

namespace {

std::atomic<const SurfaceBackEnd*> installedBackEnd{nullptr};
// The size asked for, kept even when no window could be opened.
std::atomic<int> openedWidth{0}, openedHeight{0};

// Integer midpoint line, one pixel per step along the longer axis. 64-bit
// steps so that far-off end points cannot overflow.
void drawSlopedLine(SurfaceBuffer& s, int x1, int y1, int x2, int y2, uint8_t colour) {
    int64_t x = x1, y = y1;
    const int64_t dx = std::llabs(int64_t(x2) - x1), dy = -std::llabs(int64_t(y2) - y1);
    const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    int64_t err = dx + dy;
    int top = s.height, bottom = -1;
    for (;;) {
        if (x >= 0 && x < s.width && y >= 0 && y < s.height) {
            putPixel(s, int(x), int(y), colour);
            top = std::min(top, int(y));
            bottom = std::max(bottom, int(y));
        }
        if (x == x2 && y == y2) break;
        const int64_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
    markRowsDirty(s, top, bottom);
}

}  // namespace

SurfaceBuffer& surfaceBuffer() {
    static SurfaceBuffer buffer;
    return buffer;
}

bool takeDirtyRows(int& top, int& bottom) {
    SurfaceBuffer& s = surfaceBuffer();
    if (s.dirtyTop > s.dirtyBottom) return false;
    top = s.dirtyTop;
    bottom = s.dirtyBottom;
    s.dirtyTop = 0;
    s.dirtyBottom = -1;
    return true;
}

void markRowsDirty(SurfaceBuffer& s, int top, int bottom) {
    top = std::max(top, 0);
    bottom = std::min(bottom, s.height - 1);
    if (top > bottom) return;
    if (s.dirtyTop > s.dirtyBottom) {
        s.dirtyTop = top;
        s.dirtyBottom = bottom;
        const SurfaceBackEnd* b = currentBackEnd();
        if (b->surfaceChanged) b->surfaceChanged();
    } else {
        s.dirtyTop = std::min(s.dirtyTop, top);
        s.dirtyBottom = std::max(s.dirtyBottom, bottom);
    }
}

void fillClipped(SurfaceBuffer& s, int x1, int y1, int x2, int y2, uint8_t colour) {
    const int left = std::max(std::min(x1, x2), 0), right = std::min(std::max(x1, x2), s.width - 1);
    const int top = std::max(std::min(y1, y2), 0),
              bottom = std::min(std::max(y1, y2), s.height - 1);
    if (left > right || top > bottom) return;
    for (int y = top; y <= bottom; ++y)
        std::memset(&s.pixels[size_t(y) * s.width + left], colour, size_t(right - left + 1));
    if (s.keepGlyphs) forgetGlyphs(s, left, top, right, bottom, true);
    markRowsDirty(s, top, bottom);
}

namespace {

// Whether the rectangle covers every pixel the glyph kept at x, y lit; one
// with nothing lit, the whole of its cell.
bool inkCovered(int kept, int x, int y, int left, int top, int right, int bottom) {
    const int scale = (kept >> kGlyphScaleShift) + 1;
    const GlyphInk ink = glyphInk((kept & ((1 << kGlyphScaleShift) - 1)) - 1);
    if (!ink.lit)
        return left <= x && x + kGlyphCellWidth - 1 <= right && top <= y &&
               y + kGlyphCellHeight - 1 <= bottom;
    return left <= x + ink.left * scale && x + (ink.right + 1) * scale - 1 <= right &&
           top <= y + ink.top * scale && y + (ink.bottom + 1) * scale - 1 <= bottom;
}

}  // namespace

void forgetGlyphs(SurfaceBuffer& s, int left, int top, int right, int bottom, bool whole) {
    // A cell that meets the rectangle has its corner in it or up to a cell
    // further left and up; `whole` forgets only the glyphs whose lit pixels
    // it covers, which no longer show.
    const int x1 = std::max(left - kGlyphCellWidth + 1, 0);
    const int y1 = std::max(top - kGlyphCellHeight + 1, 0);
    const int x2 = std::min(right, s.width - 1), y2 = std::min(bottom, s.height - 1);
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) {
            uint16_t& kept = s.glyphs[size_t(y) * s.width + x];
            if (kept != 0 && (!whole || inkCovered(kept, x, y, left, top, right, bottom))) kept = 0;
        }
}

void recordGlyph(SurfaceBuffer& s, int x, int y, uint8_t code, int scale) {
    if (x < 0 || x >= s.width || y < 0 || y >= s.height) return;
    // A glyph drawn over part of another leaves a mixture that is neither.
    forgetGlyphs(s, x, y, x + kGlyphCellWidth - 1, y + kGlyphCellHeight - 1, false);
    s.glyphs[size_t(y) * s.width + x] = uint16_t(code + 1 + ((scale - 1) << kGlyphScaleShift));
}

void installBackEnd(const SurfaceBackEnd* b) { installedBackEnd.store(b); }

const SurfaceBackEnd* currentBackEnd() {
    // The core picks no back end of its own: until start-up installs one,
    // every hook takes its default.
    static constexpr SurfaceBackEnd kNoBackEnd{};
    const SurfaceBackEnd* b = installedBackEnd.load();
    return b ? b : &kNoBackEnd;
}

void openSurface(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    SurfaceBuffer& s = surfaceBuffer();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        s.width = width;
        s.height = height;
        s.pixels.assign(size_t(width) * height, 0);
        s.glyphs.assign(s.keepGlyphs ? s.pixels.size() : 0, 0);
        s.dirtyTop = 0;
        s.dirtyBottom = height - 1;
    }
    openedWidth = width;
    openedHeight = height;
    const SurfaceBackEnd* b = currentBackEnd();
    if (b->open && !b->open(width, height)) {
        std::lock_guard<std::mutex> guard(s.lock);
        s.width = s.height = 0;
        s.pixels.clear();
        s.glyphs.clear();
        s.dirtyTop = 0;
        s.dirtyBottom = -1;
    }
}

int surfaceWidth() { return openedWidth; }
int surfaceHeight() { return openedHeight; }

void setPixel(int x, int y, int32_t colour) {
    SurfaceBuffer& s = surfaceBuffer();
    std::lock_guard<std::mutex> guard(s.lock);
    if (x < 0 || x >= s.width || y < 0 || y >= s.height) return;
    s.pixels[size_t(y) * s.width + x] = uint8_t(colour);
    markRowsDirty(s, y, y);
}

void drawLine(int x1, int y1, int x2, int y2, int32_t colour) {
    SurfaceBuffer& s = surfaceBuffer();
    std::lock_guard<std::mutex> guard(s.lock);
    if (x1 == x2 || y1 == y2)
        fillClipped(s, x1, y1, x2, y2, uint8_t(colour));
    else
        drawSlopedLine(s, x1, y1, x2, y2, uint8_t(colour));
}

// Each edge is clipped on its own; an edge off the surface is simply not
// drawn, never pulled onto the border.
void drawRectangle(int x1, int y1, int x2, int y2, int32_t colour) {
    const int left = std::min(x1, x2), right = std::max(x1, x2);
    const int top = std::min(y1, y2), bottom = std::max(y1, y2);
    SurfaceBuffer& s = surfaceBuffer();
    std::lock_guard<std::mutex> guard(s.lock);
    fillClipped(s, left, top, right, top, uint8_t(colour));
    fillClipped(s, left, bottom, right, bottom, uint8_t(colour));
    fillClipped(s, left, top, left, bottom, uint8_t(colour));
    fillClipped(s, right, top, right, bottom, uint8_t(colour));
}

void fillRectangle(int x1, int y1, int x2, int y2, int32_t colour) {
    SurfaceBuffer& s = surfaceBuffer();
    std::lock_guard<std::mutex> guard(s.lock);
    fillClipped(s, x1, y1, x2, y2, uint8_t(colour));
}

uint8_t surfacePixel(int x, int y) {
    SurfaceBuffer& s = surfaceBuffer();
    std::lock_guard<std::mutex> guard(s.lock);
    if (x < 0 || x >= s.width || y < 0 || y >= s.height) return 0;
    return s.pixels[size_t(y) * s.width + x];
}

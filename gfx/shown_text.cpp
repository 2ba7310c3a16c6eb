// The characters the surface shows, kept beside its pixels for a screen
// reader: text drawing notes where each glyph's cell starts, a fill forgets
// the glyphs that start inside it, and the rows are read back as text. Off
// unless a screen reader's side runs, so drawing costs what it did.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "gfx/access.h"
#include "gfx/cp437.h"
#include "gfx/surface_internal.h"

namespace {

std::atomic<bool> recording{false};
constexpr int kRowHeight = 8, kCellWidth = 6;

// One row's glyphs as UTF-8, each at its place from `left`.
std::string readRow(const SurfaceBuffer& s, int left, int right, int top, int bottom) {
    std::string bytes;
    int64_t reached = left;  // where the text so far ends
    for (int x = left; x <= right; ++x)
        for (int y = top; y <= bottom; ++y) {
            const uint16_t glyph = s.glyphs[size_t(y) * s.width + x];
            if (glyph == 0) continue;
            const int scale = glyph >> 8;
            if (x > reached) bytes.append(size_t((x - reached) / kCellWidth), ' ');
            const unsigned char byte = glyph & 0xff;
            bytes += unicodeFromCp437(byte) == 0 ? ' ' : char(byte);
            reached = std::max(reached, int64_t(x) + kCellWidth * scale);
        }
    bytes.erase(bytes.find_last_not_of(' ') + 1);
    return utf8FromCp437(bytes);
}

}  // namespace

void recordShownText(bool on) { recording = on; }

void resetShownText(SurfaceBuffer& s) { s.glyphs.assign(recording ? s.pixels.size() : 0, 0); }

void noteGlyph(SurfaceBuffer& s, int64_t x, int64_t y, int scale, uint8_t byte) {
    if (s.glyphs.empty() || x < 0 || y < 0 || x >= s.width || y >= s.height) return;
    s.glyphs[size_t(y) * s.width + size_t(x)] = uint16_t(scale << 8 | byte);
}

void forgetShownText(SurfaceBuffer& s, int x1, int y1, int x2, int y2) {
    if (s.glyphs.empty()) return;
    const int left = std::max(std::min(x1, x2), 0), right = std::min(std::max(x1, x2), s.width - 1);
    const int top = std::max(std::min(y1, y2), 0),
              bottom = std::min(std::max(y1, y2), s.height - 1);
    for (int y = top; y <= bottom && left <= right; ++y)
        std::memset(&s.glyphs[size_t(y) * s.width + left], 0,
                    sizeof(uint16_t) * (right - left + 1));
}

std::vector<std::string> shownRows(int left, int top, int right, int bottom) {
    SurfaceBuffer& s = surfaceBuffer();
    std::lock_guard<std::mutex> guard(s.lock);
    std::vector<std::string> rows;
    if (s.glyphs.empty()) return rows;
    left = std::max(left, 0);
    right = std::min(right, s.width - 1);
    bottom = std::min(bottom, s.height - 1);
    for (int y = std::max(top, 0); y <= bottom; y += kRowHeight)
        rows.push_back(readRow(s, left, right, y, std::min(y + kRowHeight - 1, bottom)));
    return rows;
}

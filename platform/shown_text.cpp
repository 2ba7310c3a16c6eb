// The characters the surface shows read back as text for a screen reader,
// from the surface's glyph record (platform/headless.h), which is kept only
// while a screen reader's side runs.
#include <algorithm>

#include "gfx/cp437.h"
#include "gfx/surface_internal.h"
#include "platform/access.h"

namespace {

// One row's glyphs as UTF-8, each at its place from `left`.
std::string readRow(const SurfaceBuffer& s, int left, int right, int top, int bottom) {
    std::string bytes;
    int64_t reached = left;  // where the text so far ends
    for (int x = left; x <= right; ++x)
        for (int y = top; y <= bottom; ++y) {
            const int kept = s.glyphs[size_t(y) * s.width + x];
            if (kept == 0) continue;
            const int scale = (kept >> kGlyphScaleShift) + 1;
            if (x > reached) bytes.append(size_t((x - reached) / kGlyphCellWidth), ' ');
            const unsigned char byte = (kept & ((1 << kGlyphScaleShift) - 1)) - 1;
            bytes += unicodeFromCp437(byte) == 0 ? ' ' : char(byte);
            reached = std::max(reached, int64_t(x) + kGlyphCellWidth * scale);
        }
    bytes.erase(bytes.find_last_not_of(' ') + 1);
    return utf8FromCp437(bytes);
}

}  // namespace

std::vector<std::string> shownRows(int left, int top, int right, int bottom) {
    SurfaceBuffer& s = surfaceBuffer();
    std::lock_guard<std::mutex> guard(s.lock);
    std::vector<std::string> rows;
    if (!s.keepGlyphs) return rows;
    left = std::max(left, 0);
    right = std::min(right, s.width - 1);
    bottom = std::min(bottom, s.height - 1);
    for (int y = std::max(top, 0); y <= bottom; y += kGlyphCellHeight)
        rows.push_back(readRow(s, left, right, y, std::min(y + kGlyphCellHeight - 1, bottom)));
    return rows;
}

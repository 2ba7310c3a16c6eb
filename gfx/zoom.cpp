/*
 * Picks the whole-number zoom at which the surface is shown, and widens surface rows by it. The
 * zoom comes from a typed value or from the desktop's Xft.dpi, and is then lowered until the
 * zoomed surface fits the usable screen. zoomRow copies colour bytes; zoomRowThrough turns each
 * through a table of 256 values as it widens.
 */
#include "gfx/zoom.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

int parseZoom(const char* text) {
    if (!text || !*text) return 0;
    int zoom = 0;
    for (const char* c = text; *c; ++c) {
        // A sign, blank or point makes the text name no zoom: "+2" and " 2" both give 0.
        if (*c < '0' || *c > '9') return 0;
        zoom = zoom * 10 + (*c - '0');
        if (zoom > kMaxZoom) return 0;  // also keeps a long text from overflowing
    }
    return zoom;
}

int zoomFromEnvironment(const char* nuvaZoom, const char* gdkScale) {
    if (!nuvaZoom && !gdkScale) return 0;
    const int zoom = parseZoom(nuvaZoom ? nuvaZoom : gdkScale);
    return zoom > 0 ? zoom : 1;
}

// 144 dots to the inch (1.5 times 96) gives 2: a desktop that asks for
// larger text gets the readable window, and zoomThatFits keeps it on the
// screen; 120 (1.25 times) stays at 1.
int zoomFromResources(const std::string& resources) {
    const std::string name = "Xft.dpi";
    size_t line = 0;
    while (line < resources.size()) {
        // A last line without a newline runs to the text's end, since find's npos is brought down
        // to the size.
        const size_t end = std::min(resources.find('\n', line), resources.size());
        const std::string text = resources.substr(line, end - line);
        line = end + 1;
        const size_t colon = text.find(':');
        if (colon == std::string::npos) continue;
        const size_t first = text.find_first_not_of(" \t");
        const size_t last = text.find_last_not_of(" \t", colon - 1);
        if (first == std::string::npos || first > last ||
            text.compare(first, last - first + 1, name) != 0)
            continue;
        const char* value = text.c_str() + colon + 1;
        char* after = nullptr;
        const double dpi = std::strtod(value, &after);
        // !(dpi > 0) also catches NaN, so any value that is not a positive number gives 1.
        if (after == value || !(dpi > 0)) return 1;
        // The first Xft.dpi line decides. For example, 144 gives 1.5 + 0.5, which floors to 2;
        // 1000 gives 10, clamped to 8.
        return int(std::clamp(std::floor(dpi / 96.0 + 0.5), 1.0, double(kMaxZoom)));
    }
    return 1;
}

int zoomThatFits(int zoom, int width, int height, int usableWidth, int usableHeight) {
    // 64-bit products keep a large size times zoom from overflowing. For example, 640 x 480 at 3
    // in 1600 x 900: 1440 rows is too tall, and 2 fits.
    while (zoom > 1 &&
           (int64_t(width) * zoom > usableWidth || int64_t(height) * zoom > usableHeight))
        --zoom;
    // A zoom of 0 or less comes back as 1.
    return std::max(zoom, 1);
}

void zoomRow(const uint8_t* row, int width, int zoom, uint8_t* out) {
    if (zoom == 1) {
        std::memcpy(out, row, size_t(width));
        return;
    }
    for (int x = 0; x < width; ++x, out += zoom) std::memset(out, row[x], size_t(zoom));
}

namespace {
// zoomRowThrough with the zoom fixed at compile time, so the compiler
// unrolls the inner loop: the bulk of a zoomed window's copy.
template <int kZoom>
void zoomRowBy(const uint8_t* row, int width, const uint32_t* values, uint32_t* out) {
    for (int x = 0; x < width; ++x, out += kZoom) {
        const uint32_t value = values[row[x]];
        for (int i = 0; i < kZoom; ++i) out[i] = value;
    }
}
}  // namespace

void zoomRowThrough(const uint8_t* row, int width, int zoom, const uint32_t* values,
                    uint32_t* out) {
    switch (zoom) {
    case 1: zoomRowBy<1>(row, width, values, out); return;
    case 2: zoomRowBy<2>(row, width, values, out); return;
    case 3: zoomRowBy<3>(row, width, values, out); return;
    case 4: zoomRowBy<4>(row, width, values, out); return;
    // Zooms above 4 take this general loop.
    default:
        for (int x = 0; x < width; ++x)
            for (int i = 0; i < zoom; ++i) *out++ = values[row[x]];
    }
}

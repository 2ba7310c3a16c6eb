#include "gfx/zoom.h"
#include <cstring>

int parseZoom(const char* text) {
    if (!text || !*text) return 0;
    int zoom = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9') return 0;
        zoom = zoom * 10 + (*c - '0');
        if (zoom > kMaxZoom) return 0;  // also keeps a long text from overflowing
    }
    return zoom;
}

int zoomFromEnvironment(const char* nuvaZoom, const char* gdkScale) {
    const int zoom = parseZoom(nuvaZoom ? nuvaZoom : gdkScale);
    return zoom > 0 ? zoom : 1;
}

void zoomRow(const uint8_t* row, int width, int zoom, uint8_t* out) {
    if (zoom == 1) {
        std::memcpy(out, row, size_t(width));
        return;
    }
    for (int x = 0; x < width; ++x, out += zoom) std::memset(out, row[x], size_t(zoom));
}

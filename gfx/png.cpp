// The surface as a PNG, for screenshots and tests. The surface holds 16
// colours, so the picture is written as it is held: a 16-entry palette and
// 4 bits a pixel, rows unfiltered. Row filters only pay for photographs;
// here they and the compressor's search for them cost far more time than
// they save bytes. A file gets it as base/output_file.h says.
#include "gfx/png.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/output_file.h"
#include "gfx/palette.h"
#include "gfx/surface_internal.h"
#include "gfx/zoom.h"

namespace {

constexpr int kColours = 16;
// Long runs of one colour and short repeated glyph shapes: a middle level
// finds nearly all the matches the highest one does (the demo home page
// comes out 1% larger than at level 9) for a small part of the work.
constexpr int kCompressionLevel = 5;

struct PngFailure {
    std::string message;
};

void onPngError(png_structp png, png_const_charp message) {
    static_cast<PngFailure*>(png_get_error_ptr(png))->message = message;
    std::longjmp(png_jmpbuf(png), 1);
}

void onPngWarning(png_structp, png_const_charp) {}

// The surface's colour numbers, copied under the lock so that drawing from
// another thread cannot tear the picture.
std::vector<uint8_t> surfaceColours(int& width, int& height) {
    SurfaceBuffer& s = surfaceBuffer();
    std::lock_guard<std::mutex> guard(s.lock);
    width = s.width;
    height = s.height;
    return s.pixels;
}

// One zoomed row as palette indices, two to a byte, the left one in the high
// half. Colour numbers past the palette show black, as on the screen.
void packRow(const uint8_t* colours, int width, int zoom, std::vector<uint8_t>& zoomed,
             std::vector<uint8_t>& packed) {
    const uint8_t* row = colours;
    if (zoom != 1) {
        zoomRow(colours, width, zoom, zoomed.data());
        row = zoomed.data();
    }
    auto index = [](unsigned colour) { return colour < kColours ? colour : 0u; };
    const size_t pairs = zoomed.size() / 2;
    uint8_t* out = packed.data();
    size_t n = 0;
    // This runs for every pixel of the picture: eight at a time where all
    // are in the palette, each byte pair of a word packed into its low byte
    // and the four gathered into the word's low half.
    for (; __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ && n + 4 <= pairs; n += 4) {
        uint64_t w;
        std::memcpy(&w, row + 2 * n, 8);
        if (w & 0xF0F0F0F0F0F0F0F0u) break;
        w = (w & 0x00FF00FF00FF00FFu) << 4 | (w >> 8 & 0x00FF00FF00FF00FFu);
        w = (w | w >> 8) & 0x0000FFFF0000FFFFu;
        const uint32_t four = uint32_t(w | w >> 16);
        std::memcpy(out + n, &four, 4);
    }
    for (; n < pairs; ++n) out[n] = uint8_t(index(row[2 * n]) << 4 | index(row[2 * n + 1]));
    if (zoomed.size() % 2) packed.back() = uint8_t(index(row[2 * pairs]) << 4);
}

void setPalette(png_structp png, png_infop info) {
    png_color palette[kColours];
    for (int n = 0; n < kColours; ++n) {
        const Rgb c = paletteColour(uint8_t(n));
        palette[n] = {c.r, c.g, c.b};
    }
    png_set_PLTE(png, info, palette, kColours);
}

// `png` and `info` are not changed after setjmp, so they are still valid
// when an error jumps back to it; the row buffers are made before it, since
// the jump skips the destructors of anything made after.
bool encode(FILE* out, const std::vector<uint8_t>& colours, int width, int height, int zoom,
            PngFailure& failure) {
    std::vector<uint8_t> zoomed(size_t(width) * zoom), packed((zoomed.size() + 1) / 2);
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, onPngError, onPngWarning);
    if (!png) {
        failure.message = "out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        if (failure.message.empty()) failure.message = "out of memory";
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_init_io(png, out);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, kCompressionLevel);
    png_set_IHDR(png, info, png_uint_32(width * zoom), png_uint_32(height * zoom), 4,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    setPalette(png, info);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        packRow(&colours[size_t(y) * width], width, zoom, zoomed, packed);
        for (int copy = 0; copy < zoom; ++copy) png_write_row(png, packed.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Encodes into `fd`, which stays open; false with the reason in `message`.
bool encodeInto(int fd, const std::vector<uint8_t>& colours, int width, int height, int zoom,
                std::string& message) {
    const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    FILE* out = copy < 0 ? nullptr : fdopen(copy, "wb");
    if (!out) {
        message = std::strerror(errno);
        if (copy >= 0) close(copy);
        return false;
    }
    PngFailure failure;
    bool ok = encode(out, colours, width, height, std::clamp(zoom, 1, kMaxZoom), failure);
    if (std::fflush(out) != 0 && ok) {
        ok = false;
        failure.message = std::strerror(errno);
    }
    if (std::fclose(out) != 0 && ok) {
        ok = false;
        failure.message = std::strerror(errno);
    }
    message = failure.message;
    return ok;
}

}  // namespace

bool writeSurfacePng(const std::string& path, std::string& error, int zoom) {
    int width = 0, height = 0;
    const std::vector<uint8_t> colours = surfaceColours(width, height);
    if (width <= 0 || height <= 0) {
        error = "cannot write " + path + ": the surface is not open";
        return false;
    }
    const auto write = [&](int fd, std::string& message) {
        return encodeInto(fd, colours, width, height, zoom, message);
    };
    return writeOutputFile(path, write, error);
}

bool writeSurfacePngTo(int fd, const std::string& name, std::string& error, int zoom) {
    int width = 0, height = 0;
    const std::vector<uint8_t> colours = surfaceColours(width, height);
    std::string message = "the surface is not open";
    const bool ok =
        width > 0 && height > 0 && encodeInto(fd, colours, width, height, zoom, message);
    if (!ok) error = "cannot write " + name + ": " + message;
    return ok;
}

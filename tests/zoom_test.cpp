// Zoom: which zoom the environment asks for, and the PNG writer drawing
// every surface pixel as a block.
#include "gfx/zoom.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx/palette.h"
#include "gfx/png.h"
#include "gfx/surface.h"
#include "platform/headless.h"
#include "read_png.h"
#include "work_dir.h"

namespace {

TEST(ZoomFromEnvironment, NuvaZoomDecidesWhenSetAndTheDesktopScaleOtherwise) {
    struct Case {
        const char* nuvaZoom;
        const char* gdkScale;
        int zoom;
    };
    const Case cases[] = {
        {"2", nullptr, 2},
        {"8", nullptr, 8},
        {"1", nullptr, 1},
        {"08", nullptr, 8},
        {"9", nullptr, 1},
        {"0", nullptr, 1},
        {"x", nullptr, 1},
        {"2.5", nullptr, 1},
        {"", nullptr, 1},
        {"-2", nullptr, 1},
        {" 2", nullptr, 1},
        {"2x", nullptr, 1},
        {"99999999999", nullptr, 1},
        // Set at all, NUVA_ZOOM decides, even when it names no zoom.
        {"1", "2", 1},
        {"3", "2", 3},
        {"x", "2", 1},
        {"", "2", 1},
        // Unset, the desktop's scale counts by the same rule.
        {nullptr, "2", 2},
        {nullptr, "8", 8},
        {nullptr, "9", 1},
        {nullptr, "1.5", 1},
        {nullptr, "", 1},
        // Neither set: the desktop's text resolution decides.
        {nullptr, nullptr, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zoomFromEnvironment(c.nuvaZoom, c.gdkScale), c.zoom)
            << "NUVA_ZOOM=" << (c.nuvaZoom ? c.nuvaZoom : "(unset)")
            << " GDK_SCALE=" << (c.gdkScale ? c.gdkScale : "(unset)");
    }
}

TEST(ZoomFromResources, XftDpiOverNinetySixToTheNearest) {
    struct Case {
        std::string resources;
        int zoom;
    };
    const Case cases[] = {
        {"Xft.dpi:\t192\n", 2},
        {"Xft.antialias:\t1\nXft.dpi:\t288\nXft.hinting:\t1\n", 3},
        {"Xft.dpi: 96", 1},
        {"Xft.dpi:\t120\n", 1},  // 1.25
        {"Xft.dpi:\t144\n", 2},  // 1.5: halves up
        {"Xft.dpi:\t143.9\n", 1},
        {"Xft.dpi:\t168\n", 2},
        {"  Xft.dpi  :  384\n", 4},
        {"Xft.dpi:\t2000\n", kMaxZoom},
        {"Xft.dpi:\t40\n", 1},
        {"Xft.dpi:\t0\n", 1},
        {"Xft.dpi:\t-192\n", 1},
        {"Xft.dpi:\tlarge\n", 1},
        {"Xft.dpix:\t192\nmy.Xft.dpi:\t192\n", 1},  // other names
        {"*dpi:\t192\n", 1},
        {"", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(zoomFromResources(c.resources), c.zoom) << c.resources;
}

TEST(ZoomThatFits, TheLargestZoomWhoseWindowFitsTheUsableArea) {
    struct Case {
        int zoom, width, height, usableWidth, usableHeight, fits;
    };
    const Case cases[] = {
        {8, 495, 430, 1280, 1024, 2},
        {2, 495, 430, 1280, 1024, 2},
        {3, 495, 430, 1485, 1290, 3},  // exactly the usable area
        {3, 495, 430, 1484, 1290, 2},
        {3, 495, 430, 1485, 1289, 2},
        {4, 640, 480, 1920, 1440, 3},
        {1, 495, 430, 320, 200, 1},  // nothing fits: 1, as small as it gets
        {5, 495, 430, 0, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zoomThatFits(c.zoom, c.width, c.height, c.usableWidth, c.usableHeight), c.fits)
            << c.zoom << " " << c.usableWidth << "x" << c.usableHeight;
}

// The picture read back as colour numbers through the palette.
std::vector<uint8_t> readColours(const std::string& path, unsigned& width, unsigned& height) {
    const PngPicture png = readPng(path);
    if (!png.read) return {};
    width = png.width;
    height = png.height;
    std::vector<uint8_t> colours;
    for (size_t n = 0; n < png.rgb.size(); n += 3) {
        int colour = 0;
        while (colour < 16 && (paletteColour(uint8_t(colour)).r != png.rgb[n] ||
                               paletteColour(uint8_t(colour)).g != png.rgb[n + 1] ||
                               paletteColour(uint8_t(colour)).b != png.rgb[n + 2]))
            ++colour;
        colours.push_back(uint8_t(colour));
    }
    return colours;
}

TEST(ZoomedPng, EverySurfacePixelIsABlock) {
    WorkDir dir(WorkDir::Stay);
    useHeadless();
    openSurface(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) setPixel(x, y, 1 + (x + 5 * y) % 15);
    for (int zoom : {1, 3, 8}) {
        const std::string path = dir.file("zoom" + std::to_string(zoom) + ".png");
        std::string error;
        ASSERT_TRUE(writeSurfacePng(path, error, zoom)) << error;
        unsigned width = 0, height = 0;
        const std::vector<uint8_t> colours = readColours(path, width, height);
        ASSERT_EQ(width, 5u * zoom);
        ASSERT_EQ(height, 3u * zoom);
        for (unsigned y = 0; y < height; ++y)
            for (unsigned x = 0; x < width; ++x)
                ASSERT_EQ(colours[y * width + x], surfacePixel(int(x) / zoom, int(y) / zoom))
                    << "zoom " << zoom << " at (" << x << ", " << y << ")";
    }
}

}  // namespace

// The window's copy at every zoom, the unrolled ones and the rest: each
// colour number becomes `zoom` values from the table, in order, and nothing
// past the row is written.
TEST(ZoomRowThrough, EachNumberBecomesZoomValuesFromTheTable) {
    const std::vector<uint8_t> row = {0, 15, 7, 255, 1};
    uint32_t values[256];
    for (int i = 0; i < 256; ++i) values[i] = 0x01000000u * uint32_t(i) + uint32_t(i);
    for (int zoom = 1; zoom <= kMaxZoom; ++zoom) {
        SCOPED_TRACE(zoom);
        std::vector<uint32_t> out(row.size() * zoom + 1, 0xdeadbeef);
        zoomRowThrough(row.data(), int(row.size()), zoom, values, out.data());
        for (size_t x = 0; x < row.size() * zoom; ++x) EXPECT_EQ(out[x], values[row[x / zoom]]);
        EXPECT_EQ(out.back(), 0xdeadbeefu);
    }
}

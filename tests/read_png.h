// A PNG file read back the way the tests check what the PNG writer made:
// its size, its palette and its pixels as the colours a viewer shows.
#pragma once
#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

struct PngPicture {
    bool read = false;  // false when the file is missing or not a PNG
    unsigned width = 0, height = 0;
    bool paletted = false;  // the file holds colour numbers and a palette
    unsigned paletteEntries = 0;
    std::vector<uint8_t> rgb;  // three bytes a pixel, row by row

    // The pixel at (x, y) as {r, g, b}.
    std::vector<int> at(int x, int y) const {
        const size_t n = (size_t(y) * width + x) * 3;
        return {rgb[n], rgb[n + 1], rgb[n + 2]};
    }
};

inline PngPicture readPng(const std::string& path) {
    PngPicture picture;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return picture;
    picture.width = image.width;
    picture.height = image.height;
    picture.paletted = (image.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
    picture.paletteEntries = image.colormap_entries;
    image.format = PNG_FORMAT_RGB;
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    picture.read = png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) != 0;
    return picture;
}

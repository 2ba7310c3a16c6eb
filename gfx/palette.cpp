/*
 * Maps colour numbers to RGB: 0..15 index a fixed 16-entry table, and every higher number gives
 * black.
 */
#include "gfx/palette.h"

namespace {

const Rgb standardColours[16] = {
    {0, 0, 0},     {0, 0, 170},     {0, 170, 0},    {0, 170, 170},   {170, 0, 0},   {170, 0, 170},
    {170, 85, 0},  {170, 170, 170}, {85, 85, 85},   {85, 85, 255},   {85, 255, 85}, {85, 255, 255},
    {255, 85, 85}, {255, 85, 255},  {255, 255, 85}, {255, 255, 255},
};

}  // namespace

Rgb paletteColour(uint8_t colour) {
    // Higher numbers would read past the end of the table.
    if (colour < 16) return standardColours[colour];
    return {0, 0, 0};
}

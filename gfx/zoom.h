// Showing the surface k times larger, for screens with many pixels to the
// inch: every surface pixel becomes a k x k block. Only the window and the
// PNG writer know about it; the browser's logic always sees surface pixels.
#pragma once
#include <cstdint>

constexpr int kMaxZoom = 8;

// The zoom a text names: a whole number 1..8 written in digits alone; 0 for
// anything else.
int parseZoom(const char* text);

// The window's zoom, from the values of NUVA_ZOOM and GDK_SCALE (null when
// unset). NUVA_ZOOM decides when it is set at all, and a value that names
// no zoom then counts as 1; unset, the desktop's own scale is taken by the
// same rule; neither gives 1.
int zoomFromEnvironment(const char* nuvaZoom, const char* gdkScale);

// Writes each of the `width` bytes of `row` `zoom` times over into `out`,
// which holds width * zoom bytes.
void zoomRow(const uint8_t* row, int width, int zoom, uint8_t* out);

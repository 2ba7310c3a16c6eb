// Showing the surface k times larger, for screens with many pixels to the
// inch: every surface pixel becomes a k x k block. Only the window and the
// PNG writer know about it; the browser's logic always sees surface pixels.
#pragma once
#include <cstdint>
#include <string>

constexpr int kMaxZoom = 8;

// The zoom a text names: a whole number 1..8 written in digits alone; 0 for
// anything else.
int parseZoom(const char* text);

// The zoom the reader set, from the values of NUVA_ZOOM and GDK_SCALE (null
// when unset). NUVA_ZOOM decides when it is set at all, and a value that
// names no zoom then counts as 1; unset, the desktop's own scale is taken
// by the same rule; neither set gives 0: the desktop's text resolution
// decides (zoomFromResources).
int zoomFromEnvironment(const char* nuvaZoom, const char* gdkScale);

// The zoom the desktop's text resolution asks for: Xft.dpi in `resources`
// (the X resources as xrdb keeps them, one "name: value" a line) over 96,
// the resolution of zoom 1, to the nearest whole number, halves up; 1 when
// there is no such line or it names no resolution.
int zoomFromResources(const std::string& resources);

// The largest zoom up to `zoom` at which a width x height surface fits in a
// usable area of usableWidth x usableHeight; 1 when not even that fits.
int zoomThatFits(int zoom, int width, int height, int usableWidth, int usableHeight);

// Writes each of the `width` bytes of `row` `zoom` times over into `out`,
// which holds width * zoom bytes.
void zoomRow(const uint8_t* row, int width, int zoom, uint8_t* out);

// Writes each of the `width` colour numbers of `row` `zoom` times over into
// `out` (width * zoom values) as its value in `values`, a table of 256.
void zoomRowThrough(const uint8_t* row, int width, int zoom, const uint32_t* values, uint32_t* out);

// The in-memory back end: no window, readable pixels and scripted input.
// Nothing picks it by default: each program's start-up chooses its back end,
// and nuva-shot, nuva-check and the tests choose this one (useHeadless),
// where nuva chooses the window (platform/window.h).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gfx/surface.h"

// Selects the in-memory back end and forgets all scripted input and the
// glyph record.
void useHeadless();

// From now on, and for surfaces opened later, the surface remembers which
// character each 6 x 8 cell shows: nuva-shot's text view reads the page
// from it. A fill that covers a glyph's whole cell, or a glyph drawn over
// part of it, wipes the glyph out of the record; the underline of a link
// does not.
void keepGlyphRecord();
// The code of the glyph drawn at scale 1 whose cell has its top-left pixel
// at x, y and still shows; -1 for none.
int surfaceGlyphAt(int x, int y);

// What the surface shows (its pixels and glyph record), to be put back
// after drawing that must not show.
struct SurfaceSnapshot {
    std::vector<uint8_t> pixels;
    std::vector<uint16_t> glyphs;
};
SurfaceSnapshot takeSurfaceSnapshot();
void restoreSurfaceSnapshot(const SurfaceSnapshot& snapshot);

// Scripted input, for the tests alone: nuva-shot and the checker draw on
// this back end but give it no input, so nothing else calls what follows.
// It stays beside the back end because it drives the back end's own side.

// Queues a key as if typed (the 15-entry queue drops its oldest entry).
void headlessTypeKey(const std::string& key);
void headlessSetKeyDown(int scanCode, bool down);
void headlessSetMouse(MouseState state);
// As if the watched file had just changed on disk.
void headlessFileChanged();
// Called at the start of every pollMouse with the number of that poll
// (1, 2, ...), before the mouse state is returned, so a test can script a
// whole interaction: move the mouse, type keys, hold Escape, move the clock.
void headlessOnPoll(std::function<void(int poll)> script);
int headlessPollCount();
// The in-memory clipboard, empty at useHeadless, which nobody but the
// browser's own calls and the test see.
void headlessSetClipboard(Selection which, const std::string& utf8);
std::string headlessClipboard(Selection which);

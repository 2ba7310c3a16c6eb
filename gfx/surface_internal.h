// What the back ends (platform/headless.cpp, platform/window_sdl.cpp,
// platform/console_keys.cpp) and the drawings made of many pixels share with the
// surface core: gfx/surface.cpp (the pixels) and gfx/input.cpp (the input).
// Outside gfx/, only the surface's tests and the renderer's fuzz target
// include this, to drive a back end's side and to read the pixels without a
// lock per pixel; the program's own code goes through gfx/surface.h.
//
// Threads: the browser's logic draws and reads input on its own thread; a
// window back end feeds input and copies changed rows from another. Every
// function below may be called from any thread unless it says otherwise.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "gfx/font.h"
#include "gfx/surface.h"

// The pixels. Hold `lock` while reading or writing any field.
struct SurfaceBuffer {
    std::mutex lock;
    int width = 0, height = 0;           // 0 x 0 until opened, or when opening failed
    std::vector<uint8_t> pixels;         // width * height colour numbers, row by row
    int dirtyTop = 0, dirtyBottom = -1;  // rows changed since the last takeDirtyRows
    // Kept only once keepGlyphRecord is called: for each pixel, the code + 1
    // of the glyph whose cell has its top-left corner there, while the glyph
    // still shows (0: none); a larger glyph with its scale (recordGlyph).
    bool keepGlyphs = false;
    std::vector<uint16_t> glyphs;
};
SurfaceBuffer& surfaceBuffer();

// With surfaceBuffer().lock held: the changed rows top..bottom (inclusive);
// false when none changed. Clears the record, so each change is taken once.
bool takeDirtyRows(int& top, int& bottom);

// For drawings made of many pixels (text, icons), with the lock held: one
// clipped pixel without bookkeeping; mark the rows with markRowsDirty.
inline void putPixel(SurfaceBuffer& s, int x, int y, uint8_t colour) {
    if (x >= 0 && x < s.width && y >= 0 && y < s.height) s.pixels[size_t(y) * s.width + x] = colour;
}
// With the lock held: every pixel between the corners (either order),
// clipped, and its rows marked changed.
void fillClipped(SurfaceBuffer& s, int x1, int y1, int x2, int y2, uint8_t colour);
// With the lock held, when the glyph record is kept: forgets the glyphs
// whose 6 x 8 cells meet the rectangle (`whole`: only those whose lit
// pixels it covers), and records glyph `code` with its cell's top-left
// corner at x, y.
void forgetGlyphs(SurfaceBuffer& s, int left, int top, int right, int bottom, bool whole);
// The lit part of glyph `code` in its cell, from 0 (the font's, gfx/font.cpp):
// a fill that covers it leaves nothing of the glyph, even where it leaves
// the cell's blank rows.
struct GlyphInk {
    bool lit;
    int left, top, right, bottom;
};
GlyphInk glyphInk(int code);
void recordGlyph(SurfaceBuffer& s, int x, int y, uint8_t code, int scale = 1);
// A glyph drawn larger is kept as code + 1 + (scale - 1) << kGlyphScaleShift,
// so that one at scale 1 reads as its code + 1.
constexpr int kGlyphScaleShift = 9;
// With the lock held: records rows top..bottom as changed, clipped.
void markRowsDirty(SurfaceBuffer& s, int top, int bottom);

// A click at a surface point, queued like input: the next pollMouse shows
// the left button down there and the one after shows it up, whatever the
// pointer does meanwhile. A screen reader's "click" arrives this way.
void queueClick(int x, int y);

// Appends a key to the 15-entry queue, dropping the oldest when full.
void queueKey(const std::string& key);
// Queues `notches` wheel notches as that many readKey results of `key`. A
// fast spin must not push typed keys out, nor lose notches to the queue's
// bound: notches that follow notches of the same key share their place.
void queueWheelNotches(const std::string& key, int notches);
// Sets the held flag of a PC scan code; codes outside 0..127 are ignored.
void setKeyDown(int scanCode, bool down);
// Clears every held flag (the window became active or inactive).
void clearKeyFlags();
// The mouse as the back end sees it now. A press made while the logic waits
// for input stays visible to its next pollMouse even if released before it.
void setMouseState(MouseState state);
// The watched file changed: kept for takeWatchedFileChange, and it wakes a
// waitForInput as input does.
void noteWatchedFileChange();
// Empties the key queue, clears the flags and sets the mouse to all -1.
void resetInput();
// Waits until queueKey/setKeyDown/setMouseState is called or the time
// passes (no limit when negative); a window back end can install this as
// its waitForInput.
void waitForInputSignal(int milliseconds);

// A back end's hooks. Each may be null, which means the default given; a
// back end sets the ones it has by name (see platform/headless.cpp) and leaves
// the rest null.
struct SurfaceBackEnd {
    // After the core has allocated the buffer; false when no window could be
    // opened, which leaves the surface 0 x 0 (drawing then does nothing).
    // Null: always succeeds.
    bool (*open)(int width, int height) = nullptr;
    // At the start of every pollMouse, before the mouse state is read.
    // Null: nothing.
    void (*beforePollMouse)() = nullptr;
    // Whether a key is held now. Null: the flags set through setKeyDown.
    bool (*keyHeld)(int scanCode) = nullptr;
    // Sleeps up to `milliseconds` (no limit when negative) or until input.
    // Null: returns at once.
    void (*waitForInput)(int milliseconds) = nullptr;
    // Called, with the surface's lock held, when a drawing changes rows
    // after the last takeDirtyRows took them all: the window has something
    // to show again. Null: nothing.
    void (*surfaceChanged)() = nullptr;
    // The desktop's clipboard, as clipboardText and setClipboardText.
    // Null: there is none ("", and nothing).
    std::string (*clipboardText)(Selection which) = nullptr;
    void (*setClipboardText)(const std::string& utf8) = nullptr;
};
// Makes `backEnd` (which must outlive the program) serve the surface calls.
// Call before the logic starts; start-up chooses which.
void installBackEnd(const SurfaceBackEnd* backEnd);
// The back end serving the surface calls now: the one installed, else one
// with every hook null, which takes each default.
const SurfaceBackEnd* currentBackEnd();

// The whole of what the browser's logic may ask of the platform: one surface
// of colour numbers shown in a window, a key queue, key-held flags and the
// mouse. Three back ends sit behind it: a real window (platform/window.h); the
// console that stands in when no window can be opened, where drawing does
// nothing and Escape typed on the terminal still counts (platform/console_keys.h);
// and an in-memory one with scripted input (platform/headless.h).
#pragma once
#include <cstdint>
#include <string>

struct MouseState {
    int32_t x = -1, y = -1, wheel = -1, buttons = -1;
};

// Opens the surface, every pixel colour 0. On the window back end this opens
// the window; when that fails, drawing does nothing and no input arrives.
void openSurface(int width, int height);
// The size opened last: the focus frame is clipped to it and the
// accessibility bridge names the whole window by it.
int surfaceWidth();
int surfaceHeight();

// Drawing is clipped to the surface; only the colour's low 8 bits are kept.
// Single pixels draw the focus frame's dashes and put back what they hid.
void setPixel(int x, int y, int32_t colour);
void drawLine(int x1, int y1, int x2, int y2, int32_t colour);
void drawRectangle(int x1, int y1, int x2, int y2, int32_t colour);
void fillRectangle(int x1, int y1, int x2, int y2, int32_t colour);
// The stored colour number, 0 outside the surface.
uint8_t surfacePixel(int x, int y);

// The oldest queued key: "" when none, one byte for a typed character,
// byte 255 and a second byte for a key that types nothing.
std::string readKey();
// While held back (a transfer holds the window), a key pressed, and a wheel
// notch, is dropped: acting later, it would act on a page the reader has
// not seen, or fetch again what is being fetched. Escape still asks to stop
// through its flag; a key held on past the hold acts from its next repeat.
void holdBackKeys(bool held);
// Whether the key with this PC scan code (1 = Escape) is held now.
bool isKeyDown(int scanCode);
// All four fields -1 when the pointer is outside or the window is inactive.
MouseState pollMouse();

// Whether Escape was pressed, however briefly, since clearStopRequest: the
// reader asks to stop the transfers under way. Any thread may ask.
bool stopRequested();
void clearStopRequest();

// The desktop's clipboard, UTF-8: what was copied last, or (Primary) the
// text selected last, as X programs keep it. "" when there is none, and
// always without a window.
enum class Selection { Clipboard, Primary };
std::string clipboardText(Selection which);
// Offers text on the clipboard for as long as the program runs; nothing
// without a window.
void setClipboardText(const std::string& utf8);

// Whether the file being watched (base/file_watch.h) changed since the last
// call; each change is reported once. Only a window watches: elsewhere it
// is always false.
bool takeWatchedFileChange();

// Sleeps until input arrives or `milliseconds` pass, whichever is first, so
// polling loops need not burn a core; a negative time waits for input alone. A click made during
// the wait and released before the next pollMouse is reported by that poll, once.
void waitForInput(int milliseconds);

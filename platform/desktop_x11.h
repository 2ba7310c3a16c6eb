// What the X desktop says about itself, read over a connection of our own
// so that SDL's is left alone; and what becomes of the program when the X
// server can no longer serve its window.
#pragma once
#include <X11/Xlib.h>

#include <string>

#include "platform/access_atk.h"

// The X resources the desktop set (what `xrdb -query` shows, one
// "name:\tvalue" a line); "" when there are none or X cannot be reached.
std::string desktopResources();

// From now on the program ends at once, as a sudden exit, with status 1 and
// one line on standard error after `program`, when the display goes away
// (the session ends, the X server is killed) or refuses a request for
// `window` (another program destroyed it). Xlib's own handlers would call
// exit() on the window's thread, whose static destructors wait for the
// logic's thread for ever.
void endWithTheDisplay(unsigned long window, const std::string& program);
// From now on a refused request is let pass: the window is being closed.
void letRefusalsPass();

// A connection of our own beside the window's (the paste's), one at a time:
// while it is watched, an error on it or its loss ends only what it was
// opened for, never the program, and is noted for sideConnectionFailed.
void watchSideConnection(Display* display);
void forgetSideConnection();
// Whether the watched connection had an error or was lost since it was
// watched; what it was opened for should then give up.
bool sideConnectionFailed();

// A key press or release as a screen reader is told it; false for any
// other event.
bool screenReaderKeyFrom(const XEvent& event, ScreenReaderKey& key);

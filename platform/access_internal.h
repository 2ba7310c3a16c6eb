// The bus's side of platform/access.h: the accessibility back end
// (platform/access_atk.cpp) and the window back end that starts it. Any thread
// may call these.
#pragma once
#include <string>
#include <vector>

#include "platform/access.h"

// On before the logic starts: a screen reader's side will run, so the logic
// builds its view and the surface keeps its glyph record from now on. Off,
// from the bridge's thread at any time, when the bus turns out not to answer.
void setAccessWanted(bool wanted);
// `wake` is called, from the logic's thread, whenever a new view or status
// is published; the back end then takes it on its own thread.
void setAccessWaker(void (*wake)());

// What the back end takes: the view and status published last, with a
// count that grows with each publication of either.
struct AccessPublished {
    AccessView view;
    std::string status;
    bool windowActive = false;  // the window has the keyboard
    uint64_t appearances = 0;   // how many times a message appeared in the status
    uint64_t viewCount = 0, statusCount = 0, activeCount = 0;
};
// Copies what was published when it differs from `known`'s counts; false
// when nothing new came since. `edits` gets the texts an open box held
// since the last call, oldest first (the last is in the view).
bool takeAccessPublished(AccessPublished& known, std::vector<std::string>& edits);
inline bool takeAccessPublished(AccessPublished& known) {
    std::vector<std::string> edits;
    return takeAccessPublished(known, edits);
}

// From the window back end: the window became active or inactive.
void setWindowActive(bool active);

// Where the window's pixels are: its top-left corner on the screen and how
// many screen pixels stand for a surface pixel.
struct WindowPlacement {
    int x = 0, y = 0, zoom = 1;
};
void setWindowPlacement(WindowPlacement placement);
WindowPlacement windowPlacement();

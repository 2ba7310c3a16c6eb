// The fixed window layout and the hit rectangles of its controls.
#pragma once
#include <string>

#include "document/geometry.h"

// A fixed control: hit when the pointer lies strictly inside `hit`; its
// outline is drawn blue while the control acts, black after.
struct Control {
    IntRect hit, outline;
};

extern const Control kGoButton;
extern const Control kAddressBar;
extern const Control kScrollDown;
extern const Control kScrollUp;
extern const Control kBackButton;
extern const Control kHomeButton;
extern const Control kSetHomeButton;

constexpr int kHighlightColour = 9;
constexpr int kOutlineColour = 0;

// Draws the fixed window layout once, element by element, with the icons
// of the SYS folder at `sys`.
void drawWindowLayout(const std::string& sys = "SYS");
// Whether the latest mouse poll shows the left button alone down on it.
bool controlHit(const Control& control);
void outlineControl(const Control& control, int colour);

// Drawing the fixed window layout, and its controls' outlines and hits;
// where each control stands is in document/geometry.h.
#pragma once
#include <string>

#include "document/geometry.h"

// Draws the fixed window layout once, element by element, with the icons
// of the SYS folder at `sys`.
void drawWindowLayout(const std::string& sys = "SYS");
// Whether the latest mouse poll shows the left button alone down on it.
bool controlHit(const Control& control);
void outlineControl(const Control& control, int colour);

// The mouse as the actions read it: polled into the page state, where the
// event loop and the actions find the pointer and its buttons.
#pragma once

// Reads the pointer and the buttons into page.mouseX, mouseY and
// mouseButtons.
void pollMouseState();
// Polls until mouseButtons is anything but 1 (at least once), so that a
// press acted on is not taken again as a new one.
void waitForRelease();

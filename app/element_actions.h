// What a click on each thing in the window does, as one piece of code for
// the mouse and the keyboard: the click dispatch finds what is under the
// pointer and acts on it here, and Enter acts on the focused element here.
#pragma once
#include "document/focus.h"

// The click dispatch, while the latest poll shows the left button alone
// down: the page's links, then its forms' Submit buttons and fields, hit
// only inside the page window, then the fixed controls, each strictly
// inside its hit rectangle, whatever the page drew there.
void dispatchClick();

// Acts on an element of focusOrder() as a click on it does, with the
// control's outline drawn as for a click. True when that opened a box
// whose edit Shift+Tab ended: the focus is to move back.
bool actOnElement(const FocusElement& e);
// The same for the element at place k (from 1) of focusOrder(); nothing
// when there is none.
bool actOnFocusElement(int k);
// The address bar opened from the keyboard, its whole location marked, so
// that what is typed replaces it; true when Shift+Tab ended the edit.
bool editAddressMarked();

// What the window shows, told to a screen reader (platform/access.h): the page
// window's text, the page's links, fields and Submit buttons on screen, and
// the window's controls.
#pragma once
#include "document/focus.h"

// Builds the view from the page state and the surface and publishes it;
// does nothing when no screen reader's side runs.
void publishShownPage();
// While a box is open for typing: the view with that box (a form's field,
// from 1, or the address bar) as the focused entry, whatever had the
// focus. FocusKind::None once it closed.
void publishEditing(FocusKind kind, int form = 0, int field = 0);

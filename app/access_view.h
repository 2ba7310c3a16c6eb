// What the window shows, told to a screen reader (gfx/access.h): the page
// window's text, the page's links, fields and Submit buttons on screen, and
// the window's controls.
#pragma once

// Builds the view from the page state and the surface and publishes it;
// does nothing when no screen reader's side runs.
void publishShownPage();

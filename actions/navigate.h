#pragma once
#include <string>

// Moves to a location: back history, address bar, per-page reset, fetch of a
// remote page into SYS/VEKT00.VEK while "Loading..." shows, then a render.
void navigate(std::string location);
// The page on screen read again, a remote one and its fragments fetched
// again, and shown at the same row; back stays as it was.
void reloadPage();

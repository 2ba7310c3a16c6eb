#pragma once
#include <string>

// Moves to a location: back history, address bar, per-page reset, fetch of a
// remote page into this program's page fetch file (fetchedPageFile()) while
// "Loading..." shows, then a render.
void navigate(std::string location);

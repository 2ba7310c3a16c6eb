// What the X desktop says about itself, read over a connection of our own
// so that SDL's is left alone.
#pragma once
#include <string>

// The X resources the desktop set (what `xrdb -query` shows, one
// "name:\tvalue" a line); "" when there are none or X cannot be reached.
std::string desktopResources();

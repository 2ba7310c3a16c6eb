#pragma once
#include <string>

// Writes the whole surface as an 8-bit RGB PNG through the 16-colour
// palette, each surface pixel a `zoom` x `zoom` block (1..8, as the window
// shows it at that zoom). Returns false and sets `error` when the file
// cannot be written.
bool writeSurfacePng(const std::string& path, std::string& error, int zoom = 1);

#pragma once
#include <string>

// Writes the whole surface as a PNG with the 16-colour palette, each surface
// pixel a `zoom` x `zoom` block (1..8, as the window shows it at that zoom).
// A regular file is replaced only by a whole picture; an existing FIFO or
// device is written in place. Returns false and sets `error`, naming the
// file and the reason, when the picture cannot be written.
bool writeSurfacePng(const std::string& path, std::string& error, int zoom = 1);

// The same picture into the open descriptor `fd` (standard output, say),
// which stays open; `name` names it in `error`.
bool writeSurfacePngTo(int fd, const std::string& name, std::string& error, int zoom = 1);

// A file written whole or not at all: the new text goes under a name of its
// own beside it, is put on disk, and is then renamed over the old file. So
// a program killed at any moment leaves the old file or the new one, never
// half of one, and two writers at once never mix their bytes.
#pragma once
#include <string>

// Replaces the file at `path` with `text`. Returns "" when written, else a
// few words for the reader saying why it was not ("the disk is full", "its
// folder is read-only"), and the system's error number in `error` when one
// is given; the old file is then untouched and nothing is left beside it.
std::string replaceFile(const std::string& path, const std::string& text, int* error = nullptr);

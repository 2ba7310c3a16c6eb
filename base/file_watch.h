// Watching one file for changes on disk. The kernel watches the file's
// folder for events about its name, so a file written in place, renamed
// over, deleted or made anew is seen alike, and a still file costs nothing:
// no one looks until the descriptor becomes readable.
#pragma once
#include <string>

// The descriptor to wait on, the same for the whole run: readable when
// something may have happened to the watched file. -1 when the system
// offers no watching.
int fileWatchDescriptor();

// From now on watches the file at `path` (relative to the working folder),
// instead of the one before; "" watches none. A path whose folder does not
// exist is not watched.
void watchFile(const std::string& path);

// Takes what the descriptor has ready, without waiting: true when any of it
// was about the watched file.
bool takeFileChanges();

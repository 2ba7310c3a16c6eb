// Watching one file for changes on disk. The kernel watches every folder on
// the way to the file for events about the name looked up there, so a file
// written in place, renamed over, deleted or made anew is seen alike, and so
// is a folder on the way removed, made again or renamed, and the target of a
// link on the way saved. A still file costs nothing: no one looks until the
// descriptor becomes readable.
#pragma once
#include <string>

// The descriptor to wait on, the same for the whole run: readable when
// something may have happened to the watched file. -1 when the system
// offers no watching.
int fileWatchDescriptor();

// From now on watches the file at `path` (relative to the working folder),
// instead of the one before; "" watches none. A path that leads nowhere yet
// is watched for the names on its way coming.
void watchFile(const std::string& path);

// Takes what the descriptor has ready, without waiting: true when any of it
// was about the watched file.
bool takeFileChanges();

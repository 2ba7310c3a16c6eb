// Reading the X desktop's clipboard over a connection of our own. SDL's
// reader gives nothing for a text large enough that its owner hands it
// over in parts (X's incremental transfer), so a large paste came to
// nothing; this one follows the parts.
#pragma once
#include <cstddef>
#include <string>

#include "gfx/surface.h"

enum class SelectionRead {
    Read,       // `text` holds the selection, "" when nobody holds one
    NoAnswer,   // its owner did not answer in time
    NoDesktop,  // no X display could be reached
    Broken,     // our connection had an error or was lost under the paste
};
// The selection as UTF-8, its first `most` bytes at most.
SelectionRead readX11Selection(Selection which, size_t most, std::string& text);

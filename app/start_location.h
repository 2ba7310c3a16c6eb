// What nuva's command line asks for, and where a page named on it is read
// from: `nuva [-S] [LOCATION]`, or `nuva -ver` alone.
#pragma once
#include <string>

#include "base/folders.h"

struct StartRequest {
    bool version = false;  // the whole command line is -ver, in any case
    bool large = false;    // -S, in any case, before the location
    std::string location;  // the first argument that is no option; "" for none
};
StartRequest readCommandLine(int argc, char** argv);

// A location from the desktop as the browser takes it: a file: URI names
// the local path it spells; anything else stays as it is.
std::string locationFromDesktop(const std::string& location);

// Where a page given at start is read from. A local page inside a NUVA
// folder (the nearest folder at or above the page that holds SYS/) runs
// there, addressed from it, so its links lead where they lead for a reader
// running NUVA in that folder. Any other local page is taken from the
// folder NUVA was started in: as given when NUVA runs there (it holds
// SYS/), else by its full path. `folder` is "" when the start folder rules
// where NUVA runs, as it does with no page.
struct StartPlace {
    std::string folder, location;
};
StartPlace placeOfStartPage(const std::string& location);

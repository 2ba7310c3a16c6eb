#pragma once
#include <string>

// Moves to a location: back history, address bar, per-page reset, fetch of a
// remote page into the page's fetch file while "Loading..." shows, then a
// render. A page that cannot be had (a fetch that failed, a local file that
// cannot be read) is drawn as today, with a notice over it naming the
// location and the reason; a stopped fetch gets none.
void navigate(std::string location);
// Whether navigate shows those notices: nuva-shot, which says the same on
// standard error, draws the page alone.
void showPageFailures(bool shown);
// The page on screen read again, a remote one and its fragments fetched
// again, and shown at the same row; back stays as it was.
void reloadPage();

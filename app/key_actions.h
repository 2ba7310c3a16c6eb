// What each key the event loop reads does outside an open entry box: the
// scroll keys, the refresh's Space, and the keys of the focus, of the
// window's controls, of moving about the page, and of the bookmarks and
// the history.
#pragma once
#include <string>

void actOnKey(const std::string& key);

// The reader's bookmarks: bookmarks.vek in the NUVA folder, an ordinary
// page of link records that the reader may edit as any page, and that NUVA
// only ever adds to at the end. Nothing is written until the first one.
#pragma once
#include <string>

extern const char kBookmarksPage[];

// Ctrl+D: the page on screen added at the end of the bookmarks, once; the
// notice says whether it was, and why not when it could not be.
void bookmarkPage();
// Ctrl+B: the bookmarks as a page; while there are none, a page of NUVA's
// own that says how to add one.
void openBookmarks();

// The bookmarks `text` with a link to `location` added at the end, the page
// begun with a heading when it is empty; `text` itself when a link record
// there already leads to `location`.
std::string withBookmark(const std::string& text, const std::string& location);

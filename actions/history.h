// The pages the reader opened: history.vek in the reader's own NUVA folder,
// newest first, each entry the time it was opened and a link to it. It is
// written whole, as the settings file is, and only while the window waits
// for input: never while a page or a download is being fetched, and after
// the page opened is on screen, so that keeping it never slows a page down.
#pragma once
#include <string>

extern const char kHistoryPage[];
// The oldest entries go beyond this many.
constexpr int kHistoryEntries = 1000;

// Whether the pages opened are kept: start-up says so only for the
// reader's own folder, which it can write.
void keepHistory(bool kept);
// A page opened now, to be written at the next writeOpenedPages. The
// history and bookmarks pages, and pages of NUVA's own, are not kept.
void notePageOpened(const std::string& location);
// Writes the pages opened since the last call into the history; nothing
// when none were, or when the history is not kept.
void writeOpenedPages();
// Ctrl+H: the history as a page; while there is none, a page of NUVA's own
// that says why.
void openHistory();

// The history `text` with `location`, opened at `when`, as its newest
// entry. A page opened again straight after itself (a page that refreshes
// itself, a reload) keeps one entry, with the later time, so that it
// cannot push every other page out.
std::string withOpenedPage(const std::string& text, const std::string& location,
                           const std::string& when);

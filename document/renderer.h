#pragma once
#include <cstdint>
#include <string>

// One rendering pass over the current page, from its first record.
void renderPage();
// The same pass, for a page whose file changed under the window: a page
// that now ends above scrollRow, whose pass draws nothing, leaves the
// window empty in the colours it ended with, as a missing file shows,
// where renderPage would leave what the old file drew.
void renderPageAgain();

// How many passes have drawn into the page window since the program
// started: whoever draws over the page window can tell whether a pass has
// drawn it again since.
uint64_t passesDrawn();

// The rows one scroll step moves the window by, up or down the page.
constexpr int kScrollStep = 16;
// Moves the window one step and draws the page there; whether the page
// reaches that far (atEnd, scrollRow) is the caller's to test.
void scrollPageDown();
void scrollPageUp();

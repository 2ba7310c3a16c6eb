// What a screen reader is told about the window, through the desktop's
// accessibility bus. The logic describes what is on screen now as one plain
// record and publishes it; the bus's own thread (platform/access_atk.cpp) reads
// a copy and answers the screen reader from it, so the logic never waits
// on the bus. Without the bus nothing is kept and publishing costs nothing.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum class AccessRole { Link, DownloadLink, Field, Submit, Button, AddressBar };

// One thing on screen a click acts on. Texts are UTF-8; coordinates are
// surface pixels, the box drawn and the point a click there is made at.
struct AccessElement {
    AccessRole role = AccessRole::Button;
    std::string name;
    std::string text;  // what a field or the address bar holds
    int left = 0, top = 0, right = 0, bottom = 0;
    int clickX = 0, clickY = 0;
    bool enabled = true;
    bool focused = false;
};

// A rectangle in surface pixels, edges included.
struct AccessBox {
    int left = 0, top = 0, right = -1, bottom = -1;
};

struct AccessView {
    std::string location;
    AccessBox pageWindow;   // where the document is
    AccessBox messageBand;  // where the download message and notices stand
    // The page window's text, one entry per row of the window.
    std::vector<std::string> rows;
    // The page's links, fields and buttons in reading order, then the
    // window's controls.
    std::vector<AccessElement> elements;
    // Counts the pages shown: a new number is a new page, not a scroll.
    uint32_t page = 0;
    int scrollRow = 0;
    bool atEnd = true;  // Down shows nothing more
};

// Whether a screen reader's side runs, so that the view is worth building.
// Never true without a session bus. It may change while the logic runs: it
// is switched on before the logic starts when a bus is named, and the bridge
// switches it off later, from its own thread, when the bus does not answer;
// so ask it each time, never keep the answer.
bool accessWanted();

// On the logic's thread: what the window shows now. Nothing is sent when it
// is the view published last.
void publishAccessView(AccessView view);
// While a box is open for typing: the text it holds now, which the entry
// with the focus in the view published last then holds, the caret at its
// end. Draws nothing.
void publishEditedText(const std::string& utf8);
// The download message or notice the window shows, "" when there is none.
// Sent at once: a download holds the logic while its message stands.
// `anew`: a message that appears now, told as new even when the same text
// or another message stands (a download's progress only changes in place).
// A message is kept, whatever "" says, until it has stood 2 seconds: one
// shown more briefly stays in the status until the next.
void publishAccessStatus(const std::string& utf8, bool anew = false);

// The text drawn inside the box (surface pixels, edges included), one
// string per 8-pixel row from `top`, each character where it stands: a gap
// of a character's width reads as a space. Spaces at a row's end are left
// out. Empty unless accessWanted().
std::vector<std::string> shownRows(int left, int top, int right, int bottom);

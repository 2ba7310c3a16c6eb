// Row moves and the word-wrapping text placement of a rendering pass.
#include "document/layout.h"
#include <algorithm>
#include "document/page_state.h"
#include "document/pass_notes.h"

void windowChecks(Layout& L) {
    if (passWatcher) passWatcher({PassNote::NewRow, L, {}, {}, 0, 0, 0});
    if (!L.drawing && L.row == page.scrollRow) {
        L.drawing = true;
        L.row = 0;
    }
    if (L.drawing && L.row == kWindowRows) L.stopped = true;
}

void nextRow(Layout& L) {
    ++L.row;
    L.cursorX = 0;
    windowChecks(L);
}

void lineBreak(Layout& L) {
    if (L.drawing) fillBox(restOfRow(L.cursorX, L.row), L.fillColour);
    nextRow(L);
}

void advance(Layout& L, int64_t width) {
    const int64_t x = L.cursorX + width;
    if (x > kLineLimit) {
        nextRow(L);
    } else {
        L.cursorX = int32_t(x);
    }
}

void layoutText(Layout& L, std::string_view s) {
    // The rest of s is a view into the record, so a record of any length is
    // laid out without copying what is left of it row after row.
    while (L.cursorX + kCellWidth * int64_t(s.size()) > kLineLimit) {
        // The loop condition keeps room within 1..length(s).
        const size_t room = size_t(kWrapWidth - L.cursorX / kCellWidth);
        const size_t space = s.rfind(' ', room - 1);
        const size_t cut = space == std::string_view::npos ? room : space + 1;
        if (L.drawing) {
            fillBox(restOfRow(L.cursorX, L.row), L.fillColour);
            drawOnRow(s.substr(0, cut), L.textColour, L.cursorX, L.row);
        }
        s.remove_prefix(cut);
        s.remove_prefix(std::min(s.find_first_not_of(' '), s.size()));
        nextRow(L);
        if (L.stopped) {
            if (passWatcher && !s.empty()) passWatcher({PassNote::CutShort, L, s, {}, 0, 0, 0});
            return;
        }
    }
    const int64_t width = kCellWidth * int64_t(s.size());
    if (L.drawing) {
        fillBox(elementBox(L.cursorX, L.row, width), L.fillColour);
        drawOnRow(s, L.textColour, L.cursorX, L.row);
    }
    advance(L, width);
}

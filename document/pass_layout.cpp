// Row moves and the word-wrapping text placement of a rendering pass.
#include "document/pass_layout.h"

#include <algorithm>

#include "document/drawing.h"
#include "document/geometry.h"
#include "document/page_state.h"
#include "document/pass_notes.h"

void startOrStopDrawing(PassLayout& pass, RecordLeft left) {
    if (passWatcher) {
        PassEvent note{PassNote::NewRow, pass, left.payload};
        note.leftTag = left.tag;
        passWatcher(note);
    }
    if (!pass.drawing && pass.row == page.scrollRow) {
        pass.drawing = true;
        pass.row = 0;
    }
    if (pass.drawing && pass.row == kWindowRows) pass.stopped = true;
}

void nextRow(PassLayout& pass, RecordLeft left) {
    ++pass.row;
    pass.cursorX = 0;
    startOrStopDrawing(pass, left);
}

void lineBreak(PassLayout& pass, RecordLeft left) {
    if (pass.drawing) fillBox(restOfRow(pass.cursorX, pass.row), pass.fillColour);
    nextRow(pass, left);
}

void advance(PassLayout& pass, int64_t width) {
    const int64_t x = pass.cursorX + width;
    if (x > kLineLimit) {
        // Every record ends with its advance.
        nextRow(pass, {kRecordDone, {}});
    } else {
        pass.cursorX = int32_t(x);
    }
}

void layoutText(PassLayout& pass, std::string_view s) {
    // The rest of s is a view into the record, so a record of any length is
    // laid out without copying what is left of it row after row.
    while (pass.cursorX + kCellWidth * int64_t(s.size()) > kLineLimit) {
        // The loop condition keeps room within 1..length(s).
        const size_t room = size_t(kWrapWidth - pass.cursorX / kCellWidth);
        const size_t space = s.rfind(' ', room - 1);
        const size_t cut = space == std::string_view::npos ? room : space + 1;
        if (pass.drawing) {
            fillBox(restOfRow(pass.cursorX, pass.row), pass.fillColour);
            drawOnRow(s.substr(0, cut), pass.textColour, pass.cursorX, pass.row);
        }
        s.remove_prefix(cut);
        s.remove_prefix(std::min(s.find_first_not_of(' '), s.size()));
        // Laying out the rest from the start of a row is a text record of
        // its own, whether the text came from one or from a fragment.
        nextRow(pass, {'$', s});
        if (pass.stopped) {
            if (passWatcher && !s.empty()) passWatcher({PassNote::CutShort, pass, s});
            return;
        }
    }
    const int64_t width = kCellWidth * int64_t(s.size());
    if (pass.drawing) {
        fillBox(elementBox(pass.cursorX, pass.row, width), pass.fillColour);
        drawOnRow(s, pass.textColour, pass.cursorX, pass.row);
    }
    advance(pass, width);
}

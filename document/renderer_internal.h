// Shared by the renderer's own files in document/ (the passes, the records
// and the scroll walk): a pass's row moves (pass_layout.cpp), the file a
// pass reads and a pass taken up part-way down the page (renderer.cpp).
// Nothing outside document/ includes this.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "document/pass_layout.h"

// Starts drawing when the layout reaches scrollRow; stops the pass when the
// window is full. Made after every move to a new row.
void startOrStopDrawing(PassLayout& pass, RecordLeft left = {});
// Moves to the start of the next row without any fill.
void nextRow(PassLayout& pass, RecordLeft left = {});
// Fills the rest of the row, then moves to the start of the next one.
void lineBreak(PassLayout& pass, RecordLeft left = {});
// Moves the cursor on by `width` pixels; past the line limit it goes to the
// next row with no fill. Widths are 64-bit: a label may be millions long.
void advance(PassLayout& pass, int64_t width);
// Places a string with word wrapping at spaces, from the current cursor.
void layoutText(PassLayout& pass, std::string_view s);

// The file a pass reads the current page from.
std::string pageFileName();

// A pass taken up part-way down the page, where an earlier pass with the
// same layout stood when it moved to a new row inside a record.
struct PassResume {
    PassLayout layout;      // at that row move, or at the record's start for kWholeRecord
    std::string_view line;  // the record's whole line
    RecordLeft left;        // what was left of it
    int64_t nextLine = 0;   // offset in the page file of the line after it
};
// Carries a pass on from `from` to its end, as the pass it was taken from
// would have gone on had page.scrollRow been what it is now. The page's
// tables must be as the records above that point left them.
void renderPageFrom(const PassResume& from);

// The layout state of one rendering pass and the row moves shared by the
// record handlers. Internal to the renderer.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "document/geometry.h"

struct PassLayout {
    int32_t cursorX = 0;
    int32_t row = 0;        // page rows until drawing starts, window rows after
    bool drawing = false;
    bool stopped = false;   // the window is full: drop the rest of the pass
    int32_t textColour = 15;
    int32_t fillColour = 0;
};

// What is left of the record being carried out when the pass moves to a new
// row: a pass taken up at that row goes on exactly as this one does by
// carrying out a record with this tag and payload ('$': text still to lay
// out, '|': line breaks still to make). kWholeRecord: the record must be
// carried out again from its start, from where the pass stood then, which
// gives the same as long as the pass was not drawing; kRecordDone: nothing
// of the record is left.
constexpr char kWholeRecord = 0, kRecordDone = 1;
struct RecordLeft {
    char tag = kWholeRecord;
    std::string_view payload;
};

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

// Carries out one line of the page file as a record.
void carryOutRecord(PassLayout& pass, std::string_view line);
// Carries out what was left of a record (a tag of '$' or '|'; nothing for
// kRecordDone).
void carryOutRest(PassLayout& pass, const RecordLeft& left);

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

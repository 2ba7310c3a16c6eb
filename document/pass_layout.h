// Where a rendering pass stands on the page, and what is left of the record
// it is carrying out when it moves to a new row. Every note of a pass
// (document/pass_notes.h) carries its layout: the page checker reads it
// there and the scroll walk takes a pass up from it. Only the renderer's own
// files move it, with the moves below (pass_layout.cpp); others only read it.
#pragma once
#include <cstdint>
#include <string_view>

struct PassLayout {
    int32_t cursorX = 0;
    int32_t row = 0;  // page rows until drawing starts, window rows after
    bool drawing = false;
    bool stopped = false;  // the window is full: drop the rest of the pass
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

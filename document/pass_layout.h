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

// Starts drawing when the layout reaches scrollRow; stops the pass when the
// window is full. Made after every move to a new row.
void startOrStopDrawing(PassLayout& pass);
// Moves to the start of the next row without any fill.
void nextRow(PassLayout& pass);
// Fills the rest of the row, then moves to the start of the next one.
void lineBreak(PassLayout& pass);
// Moves the cursor on by `width` pixels; past the line limit it goes to the
// next row with no fill. Widths are 64-bit: a label may be millions long.
void advance(PassLayout& pass, int64_t width);
// Places a string with word wrapping at spaces, from the current cursor.
void layoutText(PassLayout& pass, std::string_view s);

// Carries out one line of the page file as a record.
void carryOutRecord(PassLayout& pass, std::string_view line);

// Where things stand in the window: its size, the page window's grid of
// 6-pixel cells and 8-pixel rows, the box each page element is drawn in, the
// fixed controls, and the rectangle a click must fall inside to hit each.
// Everything draws with these (document/drawing.h) and the event loop
// hit-tests with them, so what can be clicked is what is shown.
#pragma once
#include <cstdint>

#include "gfx/font.h"

// A rectangle by its left, top, right and bottom edges. A drawn box covers
// all four edges; a hit rectangle is hit only strictly inside them. 64-bit:
// a label of millions of characters reaches far past the window.
struct IntRect {
    int64_t left, top, right, bottom;
};

// The window's size, and its size when started with -S; the page window,
// the frame and the controls below stand at the same place in both.
struct WindowSize {
    int width, height;
};
constexpr WindowSize kWindowSize{495, 430};
constexpr WindowSize kLargeWindowSize{640, 480};

constexpr int kMargin = 2;                   // window x of layout cursor x 0
constexpr int kCellWidth = kGlyphCellWidth;  // one character of the font
constexpr int kRowHeight = kGlyphCellHeight;
constexpr int kLineLimit = 474;  // an element fits while cursorX + width <= this
constexpr int kWrapWidth = 80;   // characters a row holds from the left margin
constexpr int kRightEdge = 482;  // line-end and wrapped-piece fills stop here
constexpr int kWindowBottom = 383;
constexpr int kWindowRows = 48;

constexpr IntRect inset(const IntRect& r, int by) {
    return {r.left + by, r.top + by, r.right - by, r.bottom - by};
}

// What the page may paint: page content, "Loading..." and download messages.
constexpr IntRect kPageWindow{kMargin, 0, kRightEdge, kWindowBottom};
// The frame drawn one pixel outside the page window; its top edge lies
// above the surface.
constexpr IntRect kPageFrame = inset(kPageWindow, -1);
// Where the first line of "Loading...", the download message and a notice
// starts, over the lower part of the page window.
constexpr int kMessageLeft = 10, kMessageTop = 320;
// A line of the message's scale-2 letters and the space below it.
constexpr int kMessageLineHeight = 24;
// The letters' scales: the download message and a notice's headline large,
// a notice's detail large or, when that is too long for the page window,
// small; "Loading..." larger still.
constexpr int kMessageScale = 2, kSmallScale = 1, kLoadingScale = 5;

// The colours the window draws its own parts in; a page chooses its own.
constexpr int32_t kWindowColour = 7;     // grey: around the page, under the address and messages
constexpr int32_t kFrameColour = 8;      // dark grey: the page window's frame
constexpr int32_t kLabelColour = 0;      // black: the controls' words, the address, messages
constexpr int32_t kOutlineColour = 0;    // black: a control's outline at rest
constexpr int32_t kHighlightColour = 9;  // blue: a control's outline while it acts

// A fixed control of the window: hit when the pointer lies strictly inside
// `hit`; its outline is drawn blue while the control acts, black after.
struct Control {
    IntRect hit, outline;
};
constexpr Control kGoButton{{351, 420, 366, 429}, {351, 420, 366, 429}};
// Its outline is the frame: navigation fills the interior and writes the
// location there, the entry box edits inside it.
constexpr Control kAddressBar{{1, 420, 350, 429}, {1, 420, 350, 429}};
// The characters of the location, its end, that navigation writes there.
constexpr int kAddressBarChars = 57;
constexpr Control kScrollDown{{485, 350, 493, 384}, {485, 350, 493, 384}};
constexpr Control kScrollUp{{485, 2, 493, 36}, {485, 2, 493, 36}};
// The icons' hit rectangles reach one pixel further right and down than
// their outlines, so the outline's left and top lines are not part of them.
constexpr Control kBackButton{{2, 386, 34, 418}, {2, 386, 33, 417}};
constexpr Control kHomeButton{{36, 386, 68, 418}, {36, 386, 67, 417}};
constexpr Control kSetHomeButton{{70, 386, 102, 418}, {70, 386, 101, 417}};

// Where the window's own words stand: the top left of the first letter's
// cell, and the letters' scale.
struct LabelPlace {
    int x, y, scale;
};
constexpr LabelPlace kGoLabel{353, 421, 1};       // "Go", inside its button
constexpr LabelPlace kVersionLabel{320, 384, 5};  // "NUVA" and the major version, below the page
constexpr LabelPlace kAuthorsLabel{385, 418, 1};  // "by NUVA developers"

// The text entry box, from its top edge to its bottom edge, in pixels.
constexpr int kEntryBoxHeight = 9;

// Window x of an element at layout cursor x; window y of the top of a row.
constexpr int64_t elementLeft(int64_t cursorX) { return cursorX + kMargin; }
constexpr int64_t rowTop(int64_t row) { return kRowHeight * row; }

// The row from an element at cursor x on, `width` pixels wide. Its fill
// reaches one pixel past the element's last glyph column, and the same
// rectangle, strictly inside, is where a link or a submit button is hit.
constexpr IntRect elementBox(int64_t cursorX, int64_t row, int64_t width) {
    return {elementLeft(cursorX), rowTop(row), elementLeft(cursorX) + width,
            rowTop(row) + kRowHeight - 1};
}
// From the cursor to the right edge of the page window.
constexpr IntRect restOfRow(int64_t cursorX, int64_t row) {
    return {elementLeft(cursorX), rowTop(row), kRightEdge, rowTop(row) + kRowHeight - 1};
}
// Every row below `row`, down to the bottom of the page window.
constexpr IntRect rowsBelow(int64_t row) {
    return {kMargin, rowTop(row + 1), kRightEdge, kWindowBottom};
}
// The one-pixel line under an element's glyphs, on the last line of its box.
constexpr IntRect underline(const IntRect& box) {
    return {box.left + 1, box.bottom, box.right - 1, box.bottom};
}

constexpr int kSubmitWidth = 6 * kCellWidth;  // the label "Submit"
constexpr int kFieldWidth = 8 * kCellWidth;
// The characters of a field's value, its end, that a pass shows in the
// field, and that the field shows after an edit until the next pass.
constexpr int kFieldChars = 8, kEditedFieldChars = 7;
// A text field's box starts one pixel above its row. The entry box edits
// inside it and the field is drawn again in it after an edit.
constexpr IntRect fieldBox(int64_t cursorX, int64_t row) {
    return {elementLeft(cursorX), rowTop(row) - 1, elementLeft(cursorX) + kFieldWidth - 1,
            rowTop(row) + kRowHeight - 1};
}
// Where a click hits a field, strictly inside: within the box's outline,
// less the first column and the first row of its interior.
constexpr IntRect fieldHitArea(int64_t cursorX, int64_t row) {
    const IntRect box = fieldBox(cursorX, row);
    return {box.left + 1, box.top + 1, box.right, box.bottom};
}

constexpr bool strictlyInside(const IntRect& r, int64_t x, int64_t y) {
    return r.left < x && x < r.right && r.top < y && y < r.bottom;
}

// Rendering passes over small pages: wrapping, colours, rules, line breaks,
// fields and buttons, scrolling and the end of a page, checked pixel by
// pixel through the synthetic font.
#include <cstdio>

#include "tests/renderer_fixture.h"

namespace {

using namespace rendertest;

// Each case is drawn into a window 80 columns wide, at 6 pixels per column. A word has to fit
// together with the space after it. In the cursorX 60 case, the ten digits and 65 a's with their
// space use 76 columns, leaving 4. "bbbb " needs 5, so it starts row 1. Where 78 a's meet three
// spaces, two spaces finish row 0 and the third is dropped as a leading space of row 1.
TEST_F(RendererTest, WrapsTextAtSpacesWithinTheRoomLeft) {
    const std::string digits = "0123456789";
    struct Case {
        const char* name;
        Lines page;
        Lines rows;
    };
    const std::vector<Case> cases = {
        {"100 without spaces; cursor ends at 120",
         {"$" + rep(100, 'a'), "c90"},
         {rep(80, 'a'), rep(20, 'a') + "Z"}},
        {"space at the 80th position stays at the row's end",
         {"$" + rep(79, 'a') + " " + rep(20, 'b')},
         {rep(79, 'a') + " ", rep(20, 'b')}},
        {"only space at the 81st is dropped",
         {"$" + rep(80, 'a') + " " + rep(19, 'b')},
         {rep(80, 'a'), rep(19, 'b')}},
        {"start at cursorX 60: room 70",
         {"$" + digits, "$" + rep(65, 'a') + " " + rep(4, 'b') + " " + rep(20, 'c')},
         {digits + rep(65, 'a') + " ", rep(4, 'b') + " " + rep(20, 'c')}},
        {"word longer than the room is cut",
         {"$" + digits, "$" + rep(100, 'x')},
         {digits + rep(70, 'x'), rep(30, 'x')}},
        {"leading spaces of the next row dropped",
         {"$" + rep(78, 'a') + "   bbbbb"},
         {rep(78, 'a') + "  ", "bbbbb"}},
        {"79 characters fit", {"$" + rep(79, 'a'), "c90"}, {rep(79, 'a') + "Z"}},
        {"80 characters wrap to an empty row", {"$" + rep(80, 'a'), "c90"}, {rep(80, 'a'), "Z"}},
        {"two text records share a row", {"$Hello", "$World"}, {"HelloWorld"}},
        {"three rows of words",
         {"$" + rep(40, 'a') + " " + rep(50, 'b') + " " + rep(60, 'c') + " d"},
         {rep(40, 'a') + " ", rep(50, 'b') + " ", rep(60, 'c') + " d"}},
        {"empty text record moves nothing", {"$ab", "$", "$cd"}, {"abcd"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole surface is repainted stale before each case, so pixels a case leaves behind
        // can't satisfy the next case's checks.
        fillRectangle(0, 0, 494, 429, kStale);
        render(c.page);
        expectRows(c.rows);
        // The row below the last expected one must read empty, so no case may draw one row too
        // many.
        EXPECT_EQ(rowText(int(c.rows.size())), "");
        // Every case ends inside the 48-row window, so each pass leaves atEnd at 1.
        EXPECT_EQ(page.atEnd, 1);
    }
}

TEST_F(RendererTest, WrappedPiecesFillToTheRightEdgeAndTheLastOnlyItsWidth) {
    render({":3", "$" + rep(100, 'a'), ":5"});
    // Row 0 holds the first 80 characters, and its fill of 3 reaches x 482. Column 483 and beyond
    // lie outside the window.
    EXPECT_TRUE(rectIs(2, 7, 482, 7, 3));  // bottom glyph row: the fill shows
    EXPECT_EQ(surfacePixel(483, 7), kStale);
    // Row 1 holds the remaining 20 characters: 20 columns of 6 pixels starting at x 2 end at x
    // 121.
    EXPECT_TRUE(rectIs(2, 15, 121, 15, 3));
    // The fill set after the text, 5, paints the rest of row 1 and every row below it, down to y
    // 383, the window's last pixel row.
    EXPECT_TRUE(rectIs(122, 8, 482, 15, 5));  // end of page, in the last fill
    EXPECT_TRUE(rectIs(2, 16, 482, 383, 5));
    // x 1 and y 384 lie just outside the window, so no pass paints them.
    EXPECT_EQ(surfacePixel(1, 100), kStale);
    EXPECT_EQ(surfacePixel(100, 384), kStale);
}

TEST_F(RendererTest, ColourRecords) {
    struct Case {
        Lines page;
        int text, fill;
    };
    // Text colour is read at (2,0), the glyph's top pixel row, and fill at (2,7), its bottom row.
    // The cases show these rules. Halves round to even: 4.5 gives 4 and 5.5 gives 6. Numbers keep
    // their low eight bits: 300 gives 44. A bare '#' or ':' takes the page colour set by F or B,
    // which defaults to 7 and 0. F and B alone don't change the current colours, and text
    // otherwise starts at 15. Unreadable values give 0, and lower-case letters are not records.
    const std::vector<Case> cases = {
        {{"#4.5", "$A"}, 4, 0},
        {{"#5.5", "$A"}, 6, 0},
        {{":1", "#red", "$A"}, 0, 1},
        {{"#", "$A"}, 7, 0},
        {{"#3", "#", "$A"}, 7, 0},
        {{"F12", "#", "$A"}, 12, 0},
        {{"F12", "F", "#", "$A"}, 7, 0},
        {{"F12", "$A"}, 15, 0},
        {{"#300", "$A"}, 44, 0},
        {{":4.5", "$A"}, 15, 4},
        {{":5.5", "$A"}, 15, 6},
        {{":3", ":x", "$A"}, 15, 0},
        {{"B3", ":", "$A"}, 15, 3},
        {{":5", "B3", "B", ":", "$A"}, 15, 0},
        {{"B3", "$A"}, 15, 0},
        {{":2", ":", "$A"}, 15, 0},
        {{"f3", "b3", "C3", "$A"}, 15, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page[0] + " " + c.page[1]);
        // Navigation restores the page colours, so an F or B from one case can't reach the next;
        // the following test shows they otherwise carry over.
        resetForNavigation();
        render(c.page);
        EXPECT_EQ(surfacePixel(2, 0), c.text);
        EXPECT_EQ(surfacePixel(2, 7), c.fill);
    }
}

TEST_F(RendererTest, PageColoursCarryOverToLaterPassesOfThePage) {
    render({"#", "$A", "F12", "#3", ":4"});
    EXPECT_EQ(surfacePixel(2, 0), 7);
    render({"#", "$A", "F12", "#3", ":4"});
    // In the first pass the bare '#' saw the default of 7, because F12 comes after it in the page.
    EXPECT_EQ(surfacePixel(2, 0), 12);  // the F of the previous pass
    EXPECT_EQ(surfacePixel(2, 7), 0);   // fill starts at 0 in every pass
    // After navigation the F12 of the earlier passes is gone, and a bare '#' gives 7 again.
    resetForNavigation();
    render({"#", "$A"});
    EXPECT_EQ(surfacePixel(2, 0), 7);
    render({"$A"});
    EXPECT_EQ(surfacePixel(2, 0), 15);
}

TEST_F(RendererTest, RulesTakeARowOfTheirOwn) {
    struct Case {
        Lines page;
        Lines rows;
    };
    // A rule always moves down a row before drawing, even from column 0 of an empty page, and the
    // next record starts on the row below it. So two rules in a row leave rows 0 and 2 blank. The
    // rule's character keeps the low eight bits of its number: 321 gives 65.
    const std::vector<Case> cases = {
        {{"$ab", "=", "$cd"}, {"ab", rep(80, '='), "cd"}},
        {{"=196"}, {"", rep(80, char(196))}},
        {{"=321"}, {"", rep(80, 'A')}},
        {{"|", "="}, {"", "", rep(80, '=')}},
        {{"=", "="}, {"", rep(80, '='), "", rep(80, '=')}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page[0]);
        render(c.page);
        expectRows(c.rows);
    }
    render({":2", "=abc", "$x"});  // code 0: a blank rule over its fill
    // Row 1, pixel rows 8 to 15, shows only fill 2 across the whole window.
    EXPECT_TRUE(rectIs(2, 8, 482, 15, 2));
    EXPECT_EQ(rowText(2), "x");
}

TEST_F(RendererTest, RuleReachingTheScrollPositionIsOnWindowRowZero) {
    Lines lines = {"$top"};
    for (int i = 0; i < 15; ++i) lines.push_back("|");
    lines.push_back("=");
    lines.push_back("$after");
    // After "top" and 15 breaks the cursor sits at column 0 of page row 15. The rule first moves
    // to row 16, which is the first row shown at scroll 16, so the rule is drawn there and not
    // lost above the window.
    render(lines, 16);
    EXPECT_EQ(rowText(0), rep(80, '='));
    EXPECT_EQ(rowText(1), "after");
}

TEST_F(RendererTest, LineBreakRecordsBreakOncePerCharacter) {
    struct Case {
        Lines page;
        Lines rows;
    };
    // A break record breaks once per character it holds, so "|xyz" makes four breaks. Empty and
    // unknown records are skipped without moving the cursor.
    const std::vector<Case> cases = {
        {{":2", "$a", "|", "$b"}, {"a", "b"}},
        {{":2", "$a", "|||", "$b"}, {"a", "", "", "b"}},
        {{":2", "$a", "|xyz", "$b"}, {"a", "", "", "", "b"}},
        {{":2", "$a", "|", "|", "$b"}, {"a", "", "b"}},
        {{":2", "$a", "", "unknown", "$b"}, {"ab"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page[2]);
        fillRectangle(0, 0, 494, 429, kStale);
        render(c.page);
        expectRows(c.rows);
        // Each blank row must still be painted with fill 2 across the window, 8 pixel rows per
        // text row.
        for (size_t r = 0; r < c.rows.size(); ++r) {
            if (c.rows[r].empty()) {
                EXPECT_TRUE(rectIs(2, 8 * int(r), 482, 8 * int(r) + 7, 2));
            }
        }
    }
}

TEST_F(RendererTest, FieldsAndSubmitButtonsArePlacedWithoutAFitTest) {
    page.fields[1][1].value = "zzzzzAbcdefgh";
    render({":2", "|", "$" + rep(79, 'a'), "?nm", "$" + rep(75, 'b'), "]sfx", "#4", "$z"});
    // The field at cursorX 474: last 8 characters of its value from x 476.
    EXPECT_EQ(rowText(1), rep(79, 'a') + "Abc");
    EXPECT_TRUE(rectIs(476, 7, 494, 7, 15));    // top edge, one pixel above row 1
    EXPECT_TRUE(rectIs(476, 7, 476, 15, 15));   // left edge
    EXPECT_TRUE(rectIs(476, 15, 494, 15, 15));  // bottom edge
    // Inside the box the field takes the fill colour in effect, 2.
    EXPECT_EQ(surfacePixel(490, 13), 2);
    const FieldEntry& f = page.fields[1][1];
    EXPECT_EQ(f.name, "nm");
    EXPECT_EQ(f.x, 474);
    EXPECT_EQ(f.row, 1);
    EXPECT_EQ(f.textColour, 15);
    EXPECT_EQ(f.fillColour, 2);
    // The submit button at cursorX 450 on row 2, then the cursor moves on
    // to row 3 with no fill: x 489 on row 2 keeps what was there.
    EXPECT_EQ(rowText(2), rep(75, 'b') + "Submit");
    // The button's bottom pixel row, y 23 = 8 * 2 + 7, is colour 15 from x 453 to 487. x 452 and x
    // 488 show fill 2, and x 489 beyond the button was never painted.
    EXPECT_TRUE(rectIs(453, 23, 487, 23, 15));
    EXPECT_EQ(surfacePixel(452, 23), 2);
    EXPECT_EQ(surfacePixel(488, 23), 2);
    EXPECT_EQ(surfacePixel(489, 20), kStale);
    EXPECT_EQ(rowText(3, 4), "z");
    // The form entry keeps the button's cursor position, 75 columns times 6 = 450, and the text
    // after ']'.
    EXPECT_EQ(page.forms[1].x, 450);
    EXPECT_EQ(page.forms[1].row, 2);
    EXPECT_EQ(page.forms[1].suffix, "sfx");
}

TEST_F(RendererTest, CharacterRecordsUseTheLowEightBits) {
    // 321 keeps its low eight bits, 65. 65.5 and 66.5 both round to the even 66. A bare "c" is
    // code 0.
    render({":2", "c65", "c321", "c", "c65.5", "c66.5"});
    EXPECT_EQ(rowText(0), "AA.BB");
    // The third cell starts at 2 + 2 * 6 = 14 and is 6 pixels wide.
    EXPECT_TRUE(rectIs(14, 0, 19, 7, 2));  // code 0 draws only its fill
}

// Page row n reads "r" followed by 100 + n for n from 0 to 59. The refresh record then comes on
// page row 60, below the first window.
Lines sixtyRows() {
    Lines lines;
    for (int i = 0; i < 60; ++i) {
        lines.push_back("$r" + std::to_string(100 + i));
        lines.push_back("|");
    }
    lines.push_back("~5>next");
    return lines;
}

TEST_F(RendererTest, ScrollingRedrawsAndClearsBelowTheEnd) {
    setFakeClock(100.5);
    render(sixtyRows());
    for (int r = 0; r < 48; ++r) EXPECT_EQ(rowText(r), "r" + std::to_string(100 + r));
    EXPECT_EQ(page.atEnd, 0);
    EXPECT_EQ(page.refreshAt, 0);  // below the window: not read
    render(sixtyRows(), 16);
    // At scroll 16, page rows 16 to 59 fill window rows 0 to 43. Rows 44 to 47, y 352 to 383, are
    // cleared with fill 0.
    for (int r = 0; r < 44; ++r) EXPECT_EQ(rowText(r), "r" + std::to_string(116 + r));
    EXPECT_TRUE(rectIs(2, 352, 482, 383, 0));
    EXPECT_EQ(page.atEnd, 1);
    // The refresh record is read in this pass: the clock's 100.5 plus 5 gives 105.
    EXPECT_EQ(page.refreshAt, 105);
    EXPECT_TRUE(rectIs(0, 0, 1, 429, kStale));
    EXPECT_TRUE(rectIs(483, 0, 494, 429, kStale));
    EXPECT_TRUE(rectIs(0, 384, 494, 429, kStale));
}

TEST_F(RendererTest, EndOfPageClearsTheRestOfTheWindowOnly) {
    struct Case {
        int breaks;
        int atEnd;
    };
    // With 46 or 47 breaks, "ab" lands inside the 48-row window. With 48 breaks it would land on
    // row 48, so the pass stops short of the end and atEnd stays 0.
    for (const Case c : {Case{46, 1}, Case{47, 1}, Case{48, 0}}) {
        SCOPED_TRACE(c.breaks);
        fillRectangle(0, 0, 494, 429, kStale);
        Lines lines = {":5"};
        lines.insert(lines.end(), size_t(c.breaks), "|");
        lines.push_back("$ab");
        render(lines);
        EXPECT_EQ(page.atEnd, c.atEnd);
        const int y = 8 * c.breaks;
        if (c.breaks <= 47) {
            EXPECT_EQ(rowText(c.breaks), "ab");
            // After "ab", which spans x 2 to 13, the rest of its row and every row below are
            // filled with 5.
            EXPECT_TRUE(rectIs(14, y, 482, 383, 5));
        }
        EXPECT_EQ(surfacePixel(200, 384), kStale);
    }
    // A page whose last record fills the window still ends inside it.
    render(Lines(48, "|"));
    EXPECT_EQ(page.atEnd, 1);
}

TEST_F(RendererTest, APassThatNeverReachesTheWindowDrawsNothing) {
    page.links[1].kind = LinkKind::Navigate;
    // The page's records end on row 60, above row 64 where the window starts. The surface stays
    // untouched, yet the link table is still emptied.
    render(sixtyRows(), 64);
    EXPECT_TRUE(rectIs(0, 0, 494, 429, kStale));
    EXPECT_EQ(page.atEnd, 0);
    EXPECT_EQ(page.links[1].kind, LinkKind::None);
}

TEST_F(RendererTest, LinkNotFittingOnTheLastRowIsDroppedWithTheWindowFull) {
    Lines lines;
    for (int i = 0; i < 47; ++i) lines.insert(lines.end(), {"$r", "|"});
    lines.insert(lines.end(), {"$" + rep(75, 'a'), "_label>t", "$more"});
    render(lines);
    EXPECT_EQ(rowText(47), rep(75, 'a'));
    // x 452 to 482 on the last row hold only fill 0, because the link label is neither drawn there
    // nor carried to a row below the window.
    EXPECT_TRUE(rectIs(452, 376, 482, 383, 0));
    EXPECT_EQ(page.links[1].kind, LinkKind::None);
    EXPECT_EQ(page.atEnd, 0);
}

TEST_F(RendererTest, AFullWindowDropsTheRestOfTheRecordAndThePage) {
    render({"$" + rep(80 * 60, 'q'), "~1>x"});
    // The 4800 characters would need 60 rows; the window takes 48 of them and the refresh record
    // after them is never read.
    EXPECT_EQ(rowText(47), rep(80, 'q'));
    EXPECT_EQ(page.refreshAt, 0);
    EXPECT_EQ(page.atEnd, 0);
}

TEST_F(RendererTest, MissingOrEmptyPagesClearTheWindow) {
    struct Case {
        const char* name;
        const char* location;
        const char* file;
        const char* bytes;
    };
    const std::vector<Case> cases = {
        {"missing", "nofile.vek", nullptr, nullptr},
        {"empty", "page.vek", "page.vek", ""},
        {"only unknown records", "page.vek", "page.vek", "xyz\n\nC1\n"},
        {"upper-case HTTP is a file path", "HTTP://h/p", "SYS/VEKT00.VEK", "$remote\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fillRectangle(0, 0, 494, 429, kStale);
        if (c.file) writeFile(c.file, c.bytes);
        // The link and form tables are set before each case, so the checks below prove that a pass
        // over an empty page clears them.
        page.links[1].kind = LinkKind::Navigate;
        page.forms[1].action = "a";
        page.location = c.location;
        renderPage();
        EXPECT_TRUE(rectIs(2, 0, 482, 383, 0));
        EXPECT_TRUE(rectIs(0, 0, 1, 383, kStale));
        EXPECT_EQ(page.atEnd, 1);
        EXPECT_EQ(page.links[1].kind, LinkKind::None);
        EXPECT_EQ(page.forms[1].action, "");
    }
    // A lower-case http location is read from SYS/VEKT00.VEK, the file the last case wrote, so
    // "remote" now shows.
    page.location = "http://h/p";
    renderPage();
    EXPECT_EQ(rowText(0), "remote");
}

TEST_F(RendererTest, LineEndsControlZAndByteOrderMark) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string row0;
    };
    const std::vector<Case> cases = {
        {"CR LF", "$ab\r\n$cd\r\n", "abcd"},
        {"no final line end", "$ab\n$cd", "abcd"},
        {"lone CR stays in the line", "$ab\rcd\n", "ab\rcd"},
        {"Ctrl-Z ends the text", "$ab\n\x1a$cd\n", "ab"},
        {"Ctrl-Z inside a line", "$ab\x1a\n$cd\n", "ab"},
        {"byte-order mark line has no effect", "\xEF\xBB\xBF$ab\n$cd\n", "cd"},
    };
    // In the byte-order mark case, the mark's bytes come before the '$', so that line is not a
    // text record.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renderBytes(c.bytes);
        EXPECT_EQ(rowText(0), c.row0);
        EXPECT_EQ(page.atEnd, 1);
    }
}

TEST_F(RendererTest, AMillionCharacterWordEndsOnTheRowItShould) {
    // 12500 full rows, then one character on page row 12500.
    render({"$" + rep(80 * 12500 + 1, 'w'), "$!"}, 12496);
    // Scroll 12496 puts page row 12499 on window row 3 and page row 12500 on window row 4. So the
    // word's last character and the "!" record share row 4.
    EXPECT_EQ(rowText(3), rep(80, 'w'));
    EXPECT_EQ(rowText(4), "w!");
    EXPECT_EQ(page.atEnd, 1);
}

// A page whose file now ends above the window: a scroll leaves the window
// as it was, drawing it again after a change shows it empty in the page's
// last fill colour, and neither touches anything outside the page window.
TEST_F(RendererTest, DrawnAgainAPageThatEndsAboveTheWindowShowsEmpty) {
    struct Case {
        const char* name;
        std::string bytes;
        bool again;
        int32_t inside;
    };
    // A two-row page scrolled to row 32 is never reached by a pass. "inside" is the colour
    // expected at both corners of the window.
    const Case cases[] = {
        {"scrolled past the end", "$short\n|\n", false, kStale},
        {"drawn again", "$short\n|\n", true, 0},
        {"drawn again, page colour", ":4\n$short\n|\n", true, 4},
        {"drawn again, missing file", "", true, 0},
    };
    for (const Case& c : cases) {
        fillRectangle(0, 0, 494, 429, kStale);
        // An empty byte string stands for the file being removed, so that case draws with no page
        // at all.
        if (c.bytes.empty())
            std::remove("page.vek");
        else
            writeFile("page.vek", c.bytes);
        page.location = "page.vek";
        page.scrollRow = 32;
        if (c.again)
            renderPageAgain();
        else
            renderPage();
        EXPECT_EQ(surfacePixel(2, 0), c.inside) << c.name;
        EXPECT_EQ(surfacePixel(482, 383), c.inside) << c.name;
        EXPECT_EQ(surfacePixel(1, 100), kStale) << c.name;
        EXPECT_EQ(surfacePixel(100, 384), kStale) << c.name;
        EXPECT_EQ(page.atEnd, 0) << c.name;  // as a scroll to that row leaves it
    }
}

}  // namespace

// What a screen reader is told: the text the surface shows read back row by
// row, the view of a page built from the page state, its publication to the
// bus's side, and a screen reader's click queued as input.
#include "platform/access.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "actions/notice.h"
#include "app/access_view.h"
#include "base/timer.h"
#include "document/drawing.h"
#include "document/geometry.h"
#include "gfx/font.h"
#include "gfx/surface_internal.h"
#include "platform/access_internal.h"
#include "tests/renderer_fixture.h"

namespace {

using Rows = std::vector<std::string>;

// A row's glyphs are drawn one pixel above it, as drawOnRow draws them.
int rowY(int row) { return 8 * row - 1; }

struct ShownCase {
    const char* what;
    std::function<void()> draw;
    int left, top, right, bottom;  // the box read
    Rows expected;
};

class AccessTest : public rendertest::RendererTest {
protected:
    void SetUp() override {
        RendererTest::SetUp();
        setAccessWanted(true);
        clearPublished();
    }
    void TearDown() override {
        setAccessWanted(false);
        useHeadless();  // forgets the glyph record
        RendererTest::TearDown();
    }
    // What was published before this test.
    void clearPublished() { takeAccessPublished(known); }
    AccessPublished known;
};

TEST_F(AccessTest, ShownRowsReadTheCharactersWhereTheyStand) {
    const std::vector<ShownCase> cases = {
        {"a row's text", [] { drawText("Hello", 7, 2, rowY(0), 1); }, 2, 0, 482, 15, {"Hello", ""}},
        {"a gap of three cells reads as three spaces",
         [] {
             drawText("ab", 7, 2, rowY(1), 1);
             drawText("cd", 7, 2 + 6 * 5, rowY(1), 1);
         },
         2,
         8,
         482,
         15,
         {"ab   cd"}},
        {"text indented from the box's left edge",
         [] { drawText("x", 7, 2 + 12, rowY(0), 1); },
         2,
         0,
         482,
         7,
         {"  x"}},
        {"a fill forgets the glyphs that start inside it",
         [] {
             drawText("abc", 7, 2, rowY(0), 1);
             fillRectangle(8, 0, 13, 7, 1);
         },
         2,
         0,
         482,
         7,
         {"a c"}},
        {"text drawn again in the same place replaces it",
         [] {
             drawText("old", 7, 2, rowY(0), 1);
             drawText("new", 7, 2, rowY(0), 1);
         },
         2,
         0,
         482,
         7,
         {"new"}},
        {"a field drawn again with a shorter value, as after an edit",
         [] {
             for (const char* value : {"red", "ab"}) {
                 fillBox(fieldBox(0, 2), 1);
                 outlineBox(fieldBox(0, 2), 7);
                 drawTextEnd(fieldBox(0, 2), value, kEditedFieldChars, 7);
             }
         },
         int(fieldBox(0, 2).left),
         int(fieldBox(0, 2).top) + 2,
         int(fieldBox(0, 2).right),
         int(fieldBox(0, 2).top) + 9,
         {"ab"}},
        {"code page 437 as Unicode; byte 0 as a space",
         [] {
             drawText(std::string("caf\x82 \xc4\xc4 \x01", 9) + std::string(1, '\0') + "z", 7, 2,
                      rowY(0), 1);
         },
         2,
         0,
         482,
         7,
         {"caf\u00e9 \u2500\u2500 \u263a z"}},
        {"large letters stand on the row of their top, without gaps",
         [] { drawText("Hi", 0, 2, 320, 2); },
         2,
         320,
         482,
         335,
         {"Hi", ""}},
        {"spaces at a row's end are left out",
         [] { drawText("end   ", 7, 2, rowY(0), 1); },
         2,
         0,
         482,
         7,
         {"end"}},
        {"glyphs outside the box are not read",
         [] {
             drawText("in", 7, 2, rowY(0), 1);
             drawText("out", 7, 2, 420, 1);
         },
         2,
         0,
         482,
         7,
         {"in"}},
    };
    for (const ShownCase& c : cases) {
        SCOPED_TRACE(c.what);
        fillRectangle(0, 0, 494, 429, 0);
        c.draw();
        EXPECT_EQ(shownRows(c.left, c.top, c.right, c.bottom), c.expected);
    }
}

// The message band's large letters are read by the screen reader; the text
// view, which reads 6 by 8 cells, still sees none there.
TEST_F(AccessTest, LargeLettersAreReadButNotAsCells) {
    drawText("Hi", 0, 2, 320, 2);
    EXPECT_EQ(shownRows(2, 320, 482, 327), Rows{"Hi"});
    EXPECT_EQ(surfaceGlyphAt(2, 322), -1);
    drawText("a", 0, 2, rowY(2), 1);
    EXPECT_EQ(surfaceGlyphAt(2, 16), 'a');
}

TEST_F(AccessTest, NothingIsKeptWithoutAScreenReader) {
    setAccessWanted(false);
    useHeadless();
    openSurface(495, 430);
    drawText("Hello", 7, 2, rowY(0), 1);
    EXPECT_TRUE(shownRows(2, 0, 482, 7).empty());
    publishAccessStatus("Download failed");
    publishShownPage();
    EXPECT_FALSE(takeAccessPublished(known));
}

TEST_F(AccessTest, AViewIsSentOnlyWhenItChanged) {
    AccessView view;
    view.location = "a.vek";
    view.rows = {"one"};
    publishAccessView(view);
    ASSERT_TRUE(takeAccessPublished(known));
    EXPECT_EQ(known.view.rows, Rows{"one"});
    publishAccessView(view);
    EXPECT_FALSE(takeAccessPublished(known));
    view.rows = {"two"};
    publishAccessView(view);
    ASSERT_TRUE(takeAccessPublished(known));
    EXPECT_EQ(known.view.rows, Rows{"two"});
    publishAccessStatus("Download failed: no file name");
    ASSERT_TRUE(takeAccessPublished(known));
    EXPECT_EQ(known.status, "Download failed: no file name");
    EXPECT_EQ(known.view.rows, Rows{"two"});
}

// Typing in an open box reaches the focused entry step by step, however
// late the bus's side takes it; with no entry focused it is not told.
TEST_F(AccessTest, AnOpenBoxTellsEachStepOfTheTyping) {
    AccessView view;
    view.elements.resize(2);
    view.elements[1].role = AccessRole::Field;
    view.elements[1].focused = true;
    publishAccessView(view);
    clearPublished();
    for (const char* text : {"r", "re", "red", "re"}) publishEditedText(text);
    std::vector<std::string> edits;
    ASSERT_TRUE(takeAccessPublished(known, edits));
    EXPECT_EQ(edits, (std::vector<std::string>{"r", "re", "red", "re"}));
    EXPECT_EQ(known.view.elements[1].text, "re");
    EXPECT_EQ(known.view.elements[0].text, "");
    view.elements[1].focused = false;
    publishAccessView(view);
    clearPublished();
    publishEditedText("x");
    EXPECT_FALSE(takeAccessPublished(known, edits));
    EXPECT_TRUE(edits.empty());
}

// The page's elements in reading order, each named as shown, clicked where a
// click hits it; then the window's controls.
TEST_F(AccessTest, APageIsItsTextItsElementsAndTheControls) {
    render({"#7", "$Go to ", "_the next page>next.vek", "$ or ", "^get it>files/a.zip", "|",
            "[form>http://example.org/find", "?query", "]", "|", "$after"});
    page.addressText = "page.vek";
    publishShownPage();
    ASSERT_TRUE(takeAccessPublished(known));
    const AccessView& v = known.view;
    EXPECT_EQ(v.location, "page.vek");
    EXPECT_EQ(v.rows[0], "Go to the next page or get it");
    struct Expected {
        AccessRole role;
        const char* name;
    };
    const std::vector<Expected> expected = {
        {AccessRole::Link, "the next page"}, {AccessRole::DownloadLink, "get it"},
        {AccessRole::Field, "query"},        {AccessRole::Submit, "Submit"},
        {AccessRole::Button, "Back"},        {AccessRole::Button, "Home"},
        {AccessRole::Button, "Set home"},    {AccessRole::AddressBar, "Address"},
        {AccessRole::Button, "Go"},          {AccessRole::Button, "Scroll up"},
        {AccessRole::Button, "Scroll down"},
    };
    ASSERT_EQ(v.elements.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(v.elements[i].role, expected[i].role);
        EXPECT_EQ(v.elements[i].name, expected[i].name);
    }
    EXPECT_EQ(v.elements[7].text, "page.vek");
    // A click at each click point lands strictly inside what it must hit.
    const LinkEntry& link = page.links[1];
    EXPECT_TRUE(strictlyInside(elementBox(link.x, link.row, 6 * link.length), v.elements[0].clickX,
                               v.elements[0].clickY));
    const FieldEntry& field = page.fields[1][1];
    EXPECT_TRUE(strictlyInside(fieldHitArea(field.x, field.row), v.elements[2].clickX,
                               v.elements[2].clickY));
    EXPECT_TRUE(strictlyInside(elementBox(page.forms[1].x, page.forms[1].row, kSubmitWidth),
                               v.elements[3].clickX, v.elements[3].clickY));
    EXPECT_TRUE(strictlyInside(kScrollDown.hit, v.elements[10].clickX, v.elements[10].clickY));
    // The page fits: neither scroll button acts.
    EXPECT_FALSE(v.elements[9].enabled);
    EXPECT_FALSE(v.elements[10].enabled);
}

// Only what is on screen: a page scrolled past its link has none.
TEST_F(AccessTest, AnElementScrolledOffIsNotInTheView) {
    rendertest::Lines lines = {"_top link>a.vek", "|"};
    for (int i = 0; i < 100; ++i) lines.insert(lines.end(), {"$row " + std::to_string(i), "|"});
    render(lines, 16);
    publishShownPage();
    ASSERT_TRUE(takeAccessPublished(known));
    EXPECT_EQ(known.view.rows[0], "row 15");
    EXPECT_EQ(known.view.elements.front().name, "Back");
    EXPECT_TRUE(known.view.elements[5].enabled);  // Scroll up
}

// The status is the message as the window shows it, and only that: not the
// page's rows left beside or below a one-line notice; the page drawn again
// takes it away.
TEST_F(AccessTest, TheStatusIsTheMessageOnScreen) {
    struct Case {
        const char* headline;
        const char* detail;
        const char* expected;
    };
    const std::string longDetail(100, 'x');
    const std::vector<Case> cases = {
        {"Download failed: not found", "", "Download failed: not found"},
        {"Home not set:", "read-only folder", "Home not set:\nread-only folder"},
        {"Home not set:", longDetail.c_str(), nullptr},
    };
    rendertest::Lines lines;
    for (int i = 0; i < 60; ++i) lines.insert(lines.end(), {"$page row " + std::to_string(i), "|"});
    double clock = 100;
    for (const Case& c : cases) {
        setFakeClock(clock += 3);
        render(lines);
        takeAccessPublished(known);
        showNotice(c.headline, c.detail);
        ASSERT_TRUE(takeAccessPublished(known));
        // A long detail in small letters, cut at the window's edge.
        const std::string expected =
            c.expected ? c.expected : std::string(c.headline) + "\n" + std::string(78, 'x');
        EXPECT_EQ(known.status, expected);
    }
    setFakeClock(clock + 1.9);
    render(lines);
    takeAccessPublished(known);
    EXPECT_NE(known.status, "") << "a message too brief to read is kept";
    setFakeClock(clock + 2);
    render(lines);
    takeAccessPublished(known);
    EXPECT_EQ(known.status, "");
}

// Each message that appears is told as new, even the same again or over
// one still standing; a download's progress changes it in place.
TEST_F(AccessTest, EachMessageThatAppearsIsToldOnce) {
    struct Step {
        const char* what;
        std::function<void()> show;
        const char* status;
        int appeared;  // new appearances since the step before
    };
    const std::vector<Step> steps = {
        {"a notice", [] { showNotice("Download failed: not found"); }, "Download failed: not found",
         1},
        {"the same notice again", [] { showNotice("Download failed: not found"); },
         "Download failed: not found", 1},
        {"a download's start over it",
         [] {
             fillBox(kPageWindow, kWindowColour);
             drawMessageLine("Downloading 'a.zip'", kMessageTop);
             announceMessage(kPageWindow.bottom);
         },
         "Downloading 'a.zip'", 1},
        {"its progress",
         [] {
             drawMessageLine("1 KB", kMessageTop + kMessageLineHeight);
             announceMessage(kPageWindow.bottom, false);
         },
         "Downloading 'a.zip'\n1 KB", 0},
    };
    setFakeClock(100);
    takeAccessPublished(known);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const uint64_t before = known.appearances;
        step.show();
        ASSERT_TRUE(takeAccessPublished(known));
        EXPECT_EQ(known.status, step.status);
        EXPECT_EQ(known.appearances - before, uint64_t(step.appeared));
    }
}

TEST_F(AccessTest, AQueuedClickIsAPressThenARelease) {
    queueClick(40, 50);
    queueClick(60, 70);
    const std::vector<MouseState> expected = {{40, 50, 0, 1},
                                              {40, 50, 0, 0},
                                              {60, 70, 0, 1},
                                              {60, 70, 0, 0}};
    for (const MouseState& m : expected) {
        const MouseState got = pollMouse();
        EXPECT_EQ(std::vector<int>({got.x, got.y, got.buttons}),
                  std::vector<int>({m.x, m.y, m.buttons}));
    }
    // Then the mouse as the back end sees it again.
    EXPECT_EQ(pollMouse().buttons, -1);
    queueClick(1, 1);
    resetInput();
    EXPECT_EQ(pollMouse().buttons, -1);
}

TEST_F(AccessTest, AQueuedClickWakesTheLogic) {
    pollMouse();
    std::thread clicker([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        queueClick(5, 5);
    });
    waitForInputSignal(-1);  // returns only because the click came
    clicker.join();
    EXPECT_EQ(pollMouse().buttons, 1);
}

}  // namespace

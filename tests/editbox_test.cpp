// The text entry box, driven by scripted keys and mouse polls.
#include "actions/editbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/strings.h"
#include "document/page_state.h"
#include "gfx/font.h"
#include "gfx/keys.h"
#include "gfx/surface.h"
#include "platform/headless.h"
#include "tests/test_font.h"
#include "tests/work_dir.h"

namespace {
struct Poll {
    MouseState mouse;
    std::string keys;  // typed before this poll
};

const MouseState kUp{200, 200, 0, 0};
MouseState left(int x, int y) { return MouseState{x, y, 0, 1}; }

class EditBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        writeTestFont();
        loadFont();
        useHeadless();
        openSurface(495, 430);
        fillRectangle(0, 0, 494, 429, 9);  // so that nothing outside the box reads as text
        clearPageState();
    }
    void TearDown() override { loadFont(); }  // the font is gone with the directory
    // Scripts the polls; past the script's end a click far outside ends the
    // edit. `typedBefore` is waiting in the queue when the box opens.
    std::string edit(const std::string& text, const std::vector<Poll>& polls,
                     const std::string& typedBefore = "") {
        for (char c : typedBefore) headlessTypeKey(std::string(1, c));
        const int start = headlessPollCount();
        headlessOnPoll([polls, start](int poll) {
            const size_t i = size_t(poll - start - 1);
            if (i >= polls.size()) {
                headlessSetMouse(left(480, 10));
                return;
            }
            for (char c : polls[i].keys) headlessTypeKey(std::string(1, c));
            headlessSetMouse(polls[i].mouse);
        });
        return editField(kX1, kY, kX2, text, 7, 0);
    }
    // The text the box shows: from two pixels right of its left edge, the
    // glyphs' top row two pixels below its top edge.
    std::string shown() { return textAt(kX1 + 2, kY + 2, 0); }

    static constexpr int kX1 = 1, kY = 420, kX2 = 350;  // the address bar
    WorkDir work;
};

TEST_F(EditBoxTest, EnterFirstReturnsTheTextWithoutPollingTheMouse) {
    page.mouseX = 11, page.mouseY = 22, page.mouseButtons = 5;
    EXPECT_EQ(edit("abc", {}, "\r"), "abc");
    EXPECT_EQ(page.mouseX, 11);
    EXPECT_EQ(page.mouseButtons, 5);
}

TEST_F(EditBoxTest, AppendsPrintableBytesAndBackspaceRemovesFromTheEnd) {
    const std::string typed = "xy\bz\x1b\x01\xe9!";
    std::vector<Poll> polls;
    for (char c : typed) polls.push_back({kUp, std::string(1, c)});
    polls.push_back({kUp, ""});
    EXPECT_EQ(edit("ab", polls), "abxz!");
}

TEST_F(EditBoxTest, OnlyALeftClickOutsideTheInteriorEndsTheEdit) {
    struct Case {
        MouseState mouse;
        bool ends;
    } cases[] = {
        {left(100, 424), false},              // inside, the click that opened it
        {MouseState{480, 10, 0, 3}, false},   // left and right together
        {MouseState{480, 10, 0, 2}, false},   // right alone
        {MouseState{-1, -1, -1, -1}, false},  // pointer outside the window
        {left(1, 424), true},                 // on the frame line
        {left(100, 420), true},
        {left(480, 10), true},
    };
    for (const Case& c : cases) {
        // The case's poll comes first, then a key that shows whether the
        // box was still reading, then the ending click.
        std::string result = edit("", {{c.mouse, "k"}, {kUp, ""}});
        EXPECT_EQ(result, c.ends ? "" : "k")
            << c.mouse.x << "," << c.mouse.y << " " << c.mouse.buttons;
        if (c.ends) {
            EXPECT_EQ(page.mouseX, c.mouse.x);
        }
        while (!readKey().empty()) {}
    }
}

TEST_F(EditBoxTest, ShowsTheLastCharactersThatFit) {
    std::string sixty;
    for (int i = 0; i < 60; ++i) sixty += char('A' + i % 26);
    std::vector<Poll> polls;
    for (char c : sixty) polls.push_back({kUp, std::string(1, c)});
    polls.push_back({kUp, ""});
    EXPECT_EQ(edit("", polls), sixty);
    EXPECT_EQ(shown(), sixty.substr(2));  // characters 3 to 60

    EXPECT_EQ(edit(sixty, {{kUp, "\b"}, {kUp, ""}}), sixty.substr(0, 59));
    EXPECT_EQ(shown(), sixty.substr(1, 58));  // 2 to 59
}

TEST_F(EditBoxTest, KeysThatChangeNothingDrawNothing) {
    // After the box has shown itself, put a mark inside it; Backspace on the
    // empty text and an arrow key must leave the mark where it is.
    headlessOnPoll([](int poll) {
        if (poll == 1) {
            setPixel(100, 424, 12);
            headlessTypeKey("\b");
            headlessTypeKey("\xFFK");
            headlessSetMouse(kUp);
        } else if (poll == 3) {
            headlessSetMouse(left(480, 10));
        }
    });
    EXPECT_EQ(editField(kX1, kY, kX2, "", 7, 0), "");
    EXPECT_EQ(surfacePixel(100, 424), 12);
}
// Ctrl+V (and Shift+Insert, which the window gives the same entry) types the
// clipboard's first line as typing would: code page 437, only what typing
// can put in the box, and all of it however long.
TEST_F(EditBoxTest, PasteTypesTheClipboardsFirstLine) {
    const std::string fiveThousand(5000, 'w');
    struct Case {
        const char* name;
        std::string clipboard, result;
    };
    const Case cases[] = {
        {"a location", "http://a.b/c?d=1&e=~", "go:http://a.b/c?d=1&e=~"},
        {"the first of several lines", "first.vek\r\nsecond.vek\n", "go:first.vek"},
        {"a lone CR ends the line too", "one\rtwo", "go:one"},
        {"what typing would drop", "\xc3\xa9\xe2\x82\xac\tx\x7f", "go:?x"},  // é € Tab x DEL
        {"nothing", "", "go:"},
        {"5000 characters", fiveThousand, "go:" + fiveThousand},
    };
    for (const Case& c : cases) {
        headlessSetClipboard(Selection::Clipboard, c.clipboard);
        headlessSetClipboard(Selection::Primary, "not this");
        EXPECT_EQ(edit("go:", {{kUp, "\x16"}, {kUp, ""}}), c.result) << c.name;
        EXPECT_EQ(shown(), rightChars(c.result, 58)) << c.name;
    }
}

// The box holds 65536 characters: typing or pasting past them adds
// nothing, and a paste that does not fit adds what typing its characters
// would, up to that many, however large the clipboard (2 MB here; the
// window test pastes 20 MB through the desktop).
TEST_F(EditBoxTest, TypingAndPastingStopWhenTheBoxIsFull) {
    const size_t most = 65536;
    const std::string huge = std::string(2 << 20, 'p') + "\nnext line";
    struct Case {
        const char* name;
        std::string before, clipboard, typed, result;
    };
    const Case cases[] = {
        {"a huge paste into an empty box", "", huge, "\x16", std::string(most, 'p')},
        {"a huge paste after some text", "go:", huge, "\x16", "go:" + std::string(most - 3, 'p')},
        {"a paste that just fits", std::string(most - 2, 'a'), "bc", "\x16",
         std::string(most - 2, 'a') + "bc"},
        {"typing past the end", std::string(most - 1, 'a'), "", "bcd",
         std::string(most - 1, 'a') + "b"},
        {"a paste into a full box", std::string(most, 'a'), "bc", "\x16x", std::string(most, 'a')},
        {"backspace makes room again", std::string(most, 'a'), "", "\bz",
         std::string(most - 1, 'a') + "z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        headlessSetClipboard(Selection::Clipboard, c.clipboard);
        std::vector<Poll> polls;
        for (char key : c.typed) polls.push_back({kUp, std::string(1, key)});
        polls.push_back({kUp, ""});
        const std::string result = edit(c.before, polls);
        EXPECT_EQ(result.size(), c.result.size());
        EXPECT_TRUE(result == c.result);
    }
}

TEST_F(EditBoxTest, CopyPutsTheWholeTextOnTheClipboardAsUtf8) {
    std::string sixty(60, 'x');
    sixty += "\x82";  // é, from a link's target: the box shows only the end
    headlessSetClipboard(Selection::Primary, "selected");
    EXPECT_EQ(edit(sixty, {{kUp, "\x03"}, {kUp, ""}}), sixty);
    EXPECT_EQ(headlessClipboard(Selection::Clipboard), std::string(60, 'x') + "\xc3\xa9");
    EXPECT_EQ(headlessClipboard(Selection::Primary), "selected");
}

// A middle press inside the box pastes the text selected last, once however
// long it is held; outside the box it neither pastes nor ends the edit.
TEST_F(EditBoxTest, MiddleClickInsideTheBoxPastesTheSelection) {
    const MouseState middle{100, 424, 0, 4}, middleOutside{480, 10, 0, 4};
    headlessSetClipboard(Selection::Clipboard, "clipboard");
    headlessSetClipboard(Selection::Primary, "sel\nected");
    EXPECT_EQ(edit("", {{middle, ""},
                        {middle, ""},
                        {kUp, ""},
                        {middleOutside, ""},
                        {kUp, ""},
                        {middle, "!"},
                        {kUp, ""}}),
              "selsel!");
}
}  // namespace

namespace {

// The keys a text field and a shell have: Ctrl+Backspace, Ctrl+U, and a
// location marked whole, which typing replaces. All keys are waiting when
// the box opens; Enter, or Tab, ends it.
TEST_F(EditBoxTest, ControlKeysAndAMarkedText) {
    struct Case {
        const char* start;
        bool marked;
        std::string typed, result;
        EditEnd end;
    } cases[] = {
        {"http://a.b/cd/", false, "\x7f\r", "http://a.b/", EditEnd::Enter},
        {"foo bar  ", false, "\x7f\r", "foo ", EditEnd::Enter},
        {"foo bar", false, "\x7f\x7f\x7f\r", "", EditEnd::Enter},
        {"abc", false, "\x15x\r", "x", EditEnd::Enter},
        {"abc", false, "\x15\x15\b\r", "", EditEnd::Enter},
        {"old/loc", true, "new\r", "new", EditEnd::Enter},
        {"old", true, "\b\r", "", EditEnd::Enter},
        {"old", true, "\x7f\r", "", EditEnd::Enter},
        {"old", true, "\x15x\r", "x", EditEnd::Enter},
        {"old", true, "\r", "old", EditEnd::Enter},
        {"old", true, "\x1b\x01x\r", "x", EditEnd::Enter},  // keys that type nothing keep the mark
        {"ab", false, "\tzz", "ab", EditEnd::Tab},
        {"ab", true, "\t", "ab", EditEnd::Tab},
    };
    for (const Case& c : cases) {
        for (char k : c.typed) headlessTypeKey(std::string(1, k));
        headlessOnPoll([](int) { headlessSetMouse(kUp); });
        const EditResult r = editBox(kX1, kY, kX2, c.start, 7, 0, c.marked);
        EXPECT_EQ(r.text, c.result) << c.start << " " << c.typed;
        EXPECT_EQ(r.end, c.end) << c.start << " " << c.typed;
        EXPECT_EQ(shown(), c.result) << "drawn as it ends, unmarked";
        while (!readKey().empty()) {}
    }
}

// The window gives Ctrl+H an entry of its own (outside a box it opens the
// history); in a box it still removes a character, as Backspace does.
TEST_F(EditBoxTest, CtrlHRemovesACharacterAsBackspaceDoes) {
    for (const std::string& k : {std::string("x"), kCtrlHKey, kCtrlHKey, std::string("\r")})
        headlessTypeKey(k);
    headlessOnPoll([](int) { headlessSetMouse(kUp); });
    EXPECT_EQ(editBox(kX1, kY, kX2, "abc", 7, 0, false).text, "ab");
}

TEST_F(EditBoxTest, AMarkedTextIsDrawnInTheBoxColoursSwapped) {
    std::string whileMarked;
    int fillWhileMarked = -1;
    headlessOnPoll([&](int) {
        if (fillWhileMarked < 0) {
            whileMarked = textAt(kX1 + 2, kY + 2, 7);
            fillWhileMarked = surfacePixel(kX1 + 1, kY + 1);
        }
        headlessSetMouse(left(480, 10));
    });
    EXPECT_EQ(editBox(kX1, kY, kX2, "old", 7, 0, true).end, EditEnd::Click);
    EXPECT_EQ(whileMarked, "old");
    EXPECT_EQ(fillWhileMarked, 0);
    EXPECT_EQ(shown(), "old") << "kept, and drawn unmarked";
}

}  // namespace

// The keys of the event loop outside an entry box, driven through the
// headless back end: Tab's focus and Enter, the page keys, back, home and
// reload. The window tests show the same on screen.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "actions/navigate.h"
#include "document/focus.h"
#include "document/renderer.h"
#include "gfx/font.h"
#include "gfx/keys.h"
#include "tests/event_loop_fixture.h"
#include "tests/test_files.h"
#include "tests/test_font.h"

namespace {

using namespace looptest;

// focusIndex is 0 when nothing has the focus, and otherwise a 1-based position in focusOrder.
FocusKind focusedKind() {
    const int k = focusIndex();
    return k == 0 ? FocusKind::None : focusOrder()[size_t(k) - 1].kind;
}

// A key that types nothing, or typed characters, one key each.
Step keyStep(const std::string& key) {
    // A two-byte key starting with 0xFF is sent as a special key. Anything else is typed as
    // characters.
    if (key.size() == 2 && key[0] == '\xFF') return specialKey(key);
    return typing(-1, -1, 0, key);
}

class KeyActionsTest : public EventLoopTest {
protected:
    void SetUp() override {
        EventLoopTest::SetUp();
        writeTestFont();
        loadFont();
    }
    void TearDown() override {
        loadFont();  // the font is gone with the directory
        EventLoopTest::TearDown();
    }
    // Presses the keys one after another; returns the focus's kind and the
    // scroll row after each.
    struct After {
        FocusKind kind;
        int32_t scrollRow;
    };
    // Each step's before hook records the state the previous key left behind. The first hook only
    // switches recording on, because no key has been pressed yet. The closing release records the
    // state after the last key, so the result has one entry per key. The hooks capture seen by
    // reference, so they are used only inside run.
    std::vector<After> pressKeys(const std::vector<std::string>& keys) {
        std::vector<After> seen;
        std::vector<Step> steps;
        for (const std::string& key : keys) {
            Step step = keyStep(key);
            step.before = [&seen, this] {
                if (recording) seen.push_back({focusedKind(), page.scrollRow});
                recording = true;
            };
            steps.push_back(step);
        }
        Step last = kRelease;
        last.before = [&seen] { seen.push_back({focusedKind(), page.scrollRow}); };
        steps.push_back(last);
        // The flag is reset here so that a previous call cannot make the first hook record a state
        // no key produced.
        recording = false;
        run(steps);
        return seen;
    }
    std::vector<FocusKind> kinds(const std::vector<std::string>& keys) {
        std::vector<FocusKind> k;
        for (const After& a : pressKeys(keys)) k.push_back(a.kind);
        return k;
    }
    bool recording = false;
};

using K = FocusKind;
// A link on row 2, then a form on row 4: a field and its Submit button.
const std::string kFormPage = "||\n_Next>b.vek\n||\n[>r.vek\n?q\n]\n";

// Tab goes through the page's elements in order, then through Back, Home, SetHome, the address bar
// and Go, and then round again. Shift+Tab with no focus starts at the page's last element. On a
// page with no elements, Tab lands on Back. The two scroll cases show that the focus survives a
// Down while its link is still shown, but once the link has scrolled off, an Up does not bring the
// focus back.
TEST_F(KeyActionsTest, TabGoesThroughThePageThenTheControlsAndRoundAgain) {
    struct Case {
        const char* name;
        std::string page;
        std::vector<std::string> keys;
        std::vector<FocusKind> seen;
    } cases[] = {
        {"Tab",
         kFormPage,
         std::vector<std::string>(9, kTabKey),
         {K::Link, K::Field, K::Submit, K::Back, K::Home, K::SetHome, K::AddressBar, K::Go,
          K::Link}},
        {"Shift+Tab",
         kFormPage,
         std::vector<std::string>(5, kShiftTabKey),
         {K::Submit, K::Field, K::Link, K::Go, K::AddressBar}},
        {"Tab then Shift+Tab",
         kFormPage,
         {kTabKey, kTabKey, kShiftTabKey, kShiftTabKey},
         {K::Link, K::Field, K::Link, K::Go}},
        {"a page with nothing to act on",
         "$text\n",
         {kTabKey, kShiftTabKey, kShiftTabKey},
         {K::Back, K::Go, K::AddressBar}},
        {"a scroll keeps the focus while its element is on screen",
         longPage(20) + "_L>b.vek\n" + longPage(60),
         {kTabKey, kDownKey, kUpKey},
         {K::Link, K::Link, K::Link}},
        {"and drops it for good once the element has left",
         longPage(3) + "_L>b.vek\n" + longPage(60),
         {kTabKey, kDownKey, kUpKey},
         {K::Link, K::None, K::None}},
    };
    // Each case starts from cleared state and a fresh navigation, so no focus or scroll carries
    // over between cases.
    for (const Case& c : cases) {
        clearPageState();
        writeFile("a.vek", c.page);
        navigate("a.vek");
        EXPECT_EQ(kinds(c.keys), c.seen) << c.name;
    }
}

// Focus never sits on something unseen: Tab scrolls down as Down does,
// step by step, until the next element is on screen, and Shift+Tab up.
TEST_F(KeyActionsTest, TabScrollsToTheNextElementBelowTheWindow) {
    std::string page = "_Top>b.vek\n";
    for (int i = 0; i < 70; ++i) page += "|\n";
    page += "_Far>b.vek\n";
    for (int i = 0; i < 60; ++i) page += "|\n";
    writeFile("a.vek", page);
    navigate("a.vek");
    // These five presses go down to the far link, on to Back, and then back up through both links,
    // recording the scroll at each step.
    const std::vector<After> seen =
        pressKeys({kTabKey, kTabKey, kTabKey, kShiftTabKey, kShiftTabKey});
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0].kind, K::Link);
    EXPECT_EQ(seen[0].scrollRow, 0);
    // Row 70 is on screen from position 32 on.
    EXPECT_EQ(seen[1].kind, K::Link);
    EXPECT_EQ(seen[1].scrollRow, 32);
    // Nothing after it: on to the controls, the page staying where it is.
    EXPECT_EQ(seen[2].kind, K::Back);
    EXPECT_EQ(seen[2].scrollRow, 32);
    EXPECT_EQ(seen[3].kind, K::Link) << "Shift+Tab from back: the last element on screen";
    EXPECT_EQ(seen[3].scrollRow, 32);
    EXPECT_EQ(seen[4].kind, K::Link);
    EXPECT_EQ(seen[4].scrollRow, 0) << "up as far as the first link";
}

// Tab looks one window's worth of rows below the window and no further;
// past Go it goes round to the page's first element, scrolled to.
TEST_F(KeyActionsTest, TabLooksOneWindowBelowAndGoesRoundToThePagesFirstElement) {
    // With a gap of 90, the far link is within reach and Tab scrolls three Down steps, to 48. With
    // a gap of 100, it is out of reach and Tab moves to Back without scrolling. In the third case,
    // eight Tabs pass Top, Far and the five controls, then return to Top with the page scrolled
    // back to 0.
    struct Case {
        const char* name;
        int gap;  // rows between the two links
        std::vector<std::string> keys;
        K kind;
        int32_t scrollRow;
    } cases[] = {
        {"the next link within the next window", 90, {kTabKey, kTabKey}, K::Link, 48},
        {"the next link further down: the controls", 100, {kTabKey, kTabKey}, K::Back, 0},
        {"round again from Go, from far down the page",
         70,
         {kTabKey, kTabKey, kTabKey, kTabKey, kTabKey, kTabKey, kTabKey, kTabKey},
         K::Link,
         0},
    };
    for (const Case& c : cases) {
        clearPageState();
        std::string text = "_Top>b.vek\n";
        for (int i = 0; i < c.gap; ++i) text += "|\n";
        text += "_Far>b.vek\n" + longPage(60);
        writeFile("a.vek", text);
        navigate("a.vek");
        const std::vector<After> seen = pressKeys(c.keys);
        ASSERT_EQ(seen.size(), c.keys.size()) << c.name;
        EXPECT_EQ(seen.back().kind, c.kind) << c.name;
        EXPECT_EQ(seen.back().scrollRow, c.scrollRow) << c.name;
    }
}

// The only element is below the window, and Tab scrolls down just far enough to show it, ending at
// scroll row 16.
TEST_F(KeyActionsTest, TabOnAPageWhoseElementsAreAllBelowTheWindowScrollsToTheFirst) {
    writeFile("a.vek", longPage(60) + "_Deep>b.vek\n");  // on row 60
    navigate("a.vek");
    const std::vector<After> seen = pressKeys({kTabKey});
    EXPECT_EQ(seen[0].kind, K::Link);
    EXPECT_EQ(seen[0].scrollRow, 16);
}

// The home location is set once, and every case navigates to a.vek again first. Shift+Tab from no
// focus visits Submit, the field, the link, Go, the address bar and SetHome before reaching Home
// on the seventh press. The click at (300, 200) removes the focus Tab gave, so the Enter after it
// does nothing.
TEST_F(KeyActionsTest, EnterActsOnTheFocusAsAClickAndWithoutFocusDoesNothing) {
    writeFile("a.vek", kFormPage);
    writeFile("b.vek", "$B\n");
    writeFile("home.vek", "$H\n");
    page.homeLocation = "home.vek";
    struct Case {
        const char* name;
        std::vector<Step> steps;
        const char* location;
    } cases[] = {
        {"no focus", {specialKey(kEnterKey)}, "a.vek"},
        {"the link", {specialKey(kTabKey), specialKey(kEnterKey)}, "b.vek"},
        {"the home control, seventh from the end",
         {specialKey(kShiftTabKey), specialKey(kShiftTabKey), specialKey(kShiftTabKey),
          specialKey(kShiftTabKey), specialKey(kShiftTabKey), specialKey(kShiftTabKey),
          specialKey(kShiftTabKey), specialKey(kEnterKey)},
         "home.vek"},
        {"a click anywhere takes the focus",
         {specialKey(kTabKey), press(300, 200), kRelease, specialKey(kEnterKey)},
         "a.vek"},
    };
    for (const Case& c : cases) {
        navigate("a.vek");
        run(c.steps);
        EXPECT_EQ(page.location, c.location) << c.name;
        // c.location is a C string, so it is turned into a std::string here to compare its text
        // rather than its pointer.
        if (c.location != std::string("a.vek")) {
            EXPECT_EQ(page.focus.kind, K::None) << c.name << ": the focus goes with the page";
        }
    }
}

// Two Tabs reach the field, and Enter starts editing it. The "\r" typed after "hi" ends the edit
// with the focus still on the field, so one more Tab reaches Submit. The page file is named with
// the query so that the submitted location can be found.
TEST_F(KeyActionsTest, EnterOnAFieldEditsItAndTheFocusStaysForSubmit) {
    writeFile("a.vek", kFormPage);
    writeFile("r.vek?q=hi", "$R\n");
    navigate("a.vek");
    run({specialKey(kTabKey), specialKey(kTabKey), specialKey(kEnterKey), keyStep("hi\r"),
         specialKey(kTabKey), specialKey(kEnterKey)});
    EXPECT_EQ(page.location, "r.vek?q=hi");
}

// Row 0 of a form's or field's entry is also the first window row: a form
// drawn there is still one the keyboard can fill in and submit.
TEST_F(KeyActionsTest, AFormOnThePagesFirstRowIsSubmittedFromTheKeyboard) {
    // The field is the first element on the page, so a single Tab reaches it.
    writeFile("a.vek", "[find>results.vek\n$Name: \n?q\n$ \n]\n|\n");
    writeFile("results.vek?q=abc", "$R\n");
    navigate("a.vek");
    run({specialKey(kTabKey), specialKey(kEnterKey), keyStep("abc\r"), specialKey(kTabKey),
         specialKey(kEnterKey)});
    EXPECT_EQ(page.location, "results.vek?q=abc");
}

// Each case visits a.vek and then b.vek, so Back returns to a.vek. F6 marks the current location,
// and a bare Enter keeps b.vek.
TEST_F(KeyActionsTest, BackHomeAndTheAddressBarFromTheKeyboard) {
    writeFile("a.vek", "$A\n");
    writeFile("b.vek", "$B\n");
    writeFile("home.vek", "$H\n");
    struct Case {
        const char* name;
        std::vector<std::string> keys;
        const char* location;
    } cases[] = {
        {"Alt+Left", {kAltLeftKey}, "a.vek"},
        {"Alt+Home", {kAltHomeKey}, "home.vek"},
        {"Ctrl+L replaces the location", {kCtrlLKey, "home.vek\r"}, "home.vek"},
        {"Alt+D", {kAltDKey, "a.vek\r"}, "a.vek"},
        {"F6, and Enter keeps the marked location", {kF6Key, "\r"}, "b.vek"},
    };
    for (const Case& c : cases) {
        clearPageState();
        page.homeLocation = "home.vek";
        navigate("a.vek");
        navigate("b.vek");
        std::vector<Step> steps;
        for (const std::string& k : c.keys) steps.push_back(keyStep(k));
        run(steps);
        EXPECT_EQ(page.location, c.location) << c.name;
    }
}

// The pixels, scroll row and tables as they stand: End and the page keys
// must leave all of them as the Down presses they stand for would.
struct Window {
    int32_t scrollRow, atEnd;
    std::vector<uint8_t> pixels;
    bool operator==(const Window& o) const {
        return scrollRow == o.scrollRow && atEnd == o.atEnd && pixels == o.pixels;
    }
};
// The surface is read row by row at the full 495 x 430 window size.
Window window() {
    Window w{page.scrollRow, page.atEnd, {}};
    for (int y = 0; y < 430; ++y)
        for (int x = 0; x < 495; ++x) w.pixels.push_back(surfacePixel(x, y));
    return w;
}

// Both key sequences in a case start from cleared state on a surface painted colour 5, so every
// pixel a run leaves behind is compared. In the cases, Page Down equals two Downs and Page Up one
// Up. End is compared with 20 or 40 Downs, which Down stops short of at the end. Home is compared
// with a Down and then an Up rather than a fresh page, so the redraw matches too. Ctrl+Home equals
// pressing nothing.
TEST_F(KeyActionsTest, PageKeysAndEndGoWhereDownAndUpPressesGo) {
    std::string wrapped = "$";
    for (int i = 0; i < 900; ++i) wrapped += "word" + std::to_string(i) + " ";
    struct Case {
        const char* name;
        std::string page;
        std::vector<std::string> keys, same;
    } cases[] = {
        {"Page Down", longPage(100), {kPageDownKey}, {kDownKey, kDownKey}},
        {"Page Up", longPage(100), {kDownKey, kDownKey, kDownKey, kPageUpKey}, {kDownKey}},
        {"End", longPage(100), {kEndKey}, std::vector<std::string>(20, kDownKey)},
        {"Ctrl+End, colours met on the way",
         "F12\nB1\n" + longPage(50) + "F14\n:2\n" + longPage(30),
         {kCtrlEndKey},
         std::vector<std::string>(20, kDownKey)},
        // The last record moves to row 64 = 16 + 48: Down stops at 16.
        {"End where the last record fills the window",
         longPage(64),
         {kEndKey},
         std::vector<std::string>(20, kDownKey)},
        {"End in a last record that wraps over many rows",
         longPage(20) + wrapped + "\n",
         {kEndKey},
         std::vector<std::string>(40, kDownKey)},
        {"End on a page that fits", longPage(10), {kEndKey}, {}},
        {"Home", longPage(100), {kDownKey, kDownKey, kHomeKey}, {kDownKey, kUpKey}},
        {"Ctrl+Home", longPage(100), {kPageDownKey, kCtrlHomeKey}, {}},
    };
    for (const Case& c : cases) {
        writeFile("a.vek", c.page);
        const auto windowAfter = [&](const std::vector<std::string>& keys) {
            clearPageState();
            fillRectangle(0, 0, 494, 429, 5);
            navigate("a.vek");
            std::vector<Step> steps;
            for (const std::string& k : keys) steps.push_back(keyStep(k));
            run(steps);
            return window();
        };
        // The scroll rows are checked on their own first, so a mismatch reports the two rows and
        // not just a failed window comparison.
        const Window byKey = windowAfter(c.keys), byPresses = windowAfter(c.same);
        EXPECT_EQ(byKey.scrollRow, byPresses.scrollRow) << c.name;
        EXPECT_TRUE(byKey == byPresses) << c.name;
    }
}

// The F5 step's before hook rewrites b.vek just before the key, so the reload reads the new text.
// The scroll row of 16 from one Down is kept through F5 and through Ctrl+R. Back still returns to
// a.vek, so reloading did not push b.vek into the history.
TEST_F(KeyActionsTest, ReloadReadsThePageAgainAtTheSameRowAndKeepsBack) {
    writeFile("a.vek", "$A\n");
    writeFile("b.vek", longPage(80));
    navigate("a.vek");
    navigate("b.vek");
    Step changed = specialKey(kF5Key);
    changed.before = [this] { writeFile("b.vek", "$changed\n|\n" + longPage(80)); };
    run({specialKey(kDownKey), changed});
    EXPECT_EQ(page.location, "b.vek");
    EXPECT_EQ(page.previousLocation, "a.vek");
    EXPECT_EQ(page.scrollRow, 16);
    EXPECT_EQ(rowText(0), "row 15") << "one row lower: the new first row pushed it down";
    run({specialKey(kCtrlRKey)});
    EXPECT_EQ(page.scrollRow, 16);
    run({specialKey(kAltLeftKey)});
    EXPECT_EQ(page.location, "a.vek");
}

}  // namespace

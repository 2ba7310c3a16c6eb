// The event loop's passes, clicks and timed refresh, driven through the
// headless back end (tests/event_loop_fixture.h).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "actions/navigate.h"
#include "actions/save_folder.h"
#include "app/browser.h"
#include "app/settings.h"
#include "app/window_layout.h"
#include "base/timer.h"
#include "document/page_state.h"
#include "document/renderer.h"
#include "gfx/surface.h"
#include "platform/headless.h"
#include "tests/event_loop_fixture.h"
#include "tests/test_files.h"
#include "tests/work_dir.h"

namespace fs = std::filesystem;

namespace {

using namespace looptest;

const int kAddressX = 100, kAddressY = 424;
const int kBackX = 20, kBackY = 400;
const int kGoX = 358, kGoY = 424;

TEST_F(EventLoopTest, ClickOnLinkNavigatesOnceAndWaitsForRelease) {
    writeFile("a.vek", linkPage("b.vek"));
    writeFile("b.vek", linkPage("a.vek"));  // its link lies under the pointer too
    navigate("a.vek");
    // Link "Next": x 3..26 exclusive of the ends, row 2 is y 16..23.
    run({press(10, 20), press(10, 20), press(10, 20), kRelease, kRelease});
    EXPECT_EQ(page.location, "b.vek");
    EXPECT_EQ(page.previousLocation, "a.vek");
}

TEST_F(EventLoopTest, LinkHitRectangleIsStrict) {
    writeFile("a.vek", linkPage("b.vek"));
    writeFile("b.vek", "");
    struct Case {
        int x, y;
        bool hit;
    } cases[] = {
        {2, 20, false},  {3, 20, true},  {25, 20, true}, {26, 20, false},
        {10, 16, false}, {10, 17, true}, {10, 22, true}, {10, 23, false},
    };
    for (const Case& c : cases) {
        clearPageState();
        navigate("a.vek");
        run({press(c.x, c.y), kRelease});
        EXPECT_EQ(page.location, c.hit ? "b.vek" : "a.vek") << c.x << "," << c.y;
    }
}

TEST_F(EventLoopTest, FieldAndSubmitHitRectanglesAreStrict) {
    // The field's box is x 2..49, y 15..23; the button's x 50..86, y 16..23.
    writeFile("form.vek", "[>result.vek\n||\n?q\n]&end\n");
    struct Case {
        int x, y;
        bool field, submit;
    } cases[] = {
        {3, 20, false, false},  {4, 20, true, false},   {48, 20, true, false},
        {49, 20, false, false}, {10, 16, false, false}, {10, 17, true, false},
        {10, 22, true, false},  {10, 23, false, false}, {50, 20, false, false},
        {51, 20, false, true},  {85, 20, false, true},  {86, 20, false, false},
        {60, 16, false, false}, {60, 17, false, true},  {60, 22, false, true},
        {60, 23, false, false},
    };
    for (const Case& c : cases) {
        clearPageState();
        navigate("form.vek");
        // Enter ends an edit that the press opened; "k" shows it was open.
        run({press(c.x, c.y), typing(c.x, c.y, 0, "k\r"), kRelease});
        EXPECT_EQ(page.location, c.submit ? "result.vek?q=&end" : "form.vek") << c.x << "," << c.y;
        if (!c.submit) {
            EXPECT_EQ(page.fields[1][1].value, c.field ? "k" : "") << c.x << "," << c.y;
        }
    }
}

// A long label on the window's last row is drawn clipped, but its hit
// rectangle runs on across the scroll-down button: the button keeps its
// clicks, and the link is hit inside the page window alone.
TEST_F(EventLoopTest, AControlTakesItsClickOverALabelDrawnAcrossIt) {
    // A label too long for the rest of row 46 starts row 47 and is drawn
    // there whole, however long.
    std::string rows;
    for (int i = 0; i < 46; ++i) rows += "|\n";
    writeFile("a.vek", rows + "$x\n_" + std::string(100, 'x') + ">b.vek\n" + longPage(20));
    writeFile("b.vek", "$B\n");
    struct Case {
        int x, y;
        const char* location;
        int32_t scrollRow;
    } cases[] = {
        {489, 380, "a.vek", 16},  // the scroll-down button
        {482, 380, "b.vek", 0},   // the page window's last column
        {483, 380, "a.vek", 0},   // the frame
    };
    for (const Case& c : cases) {
        clearPageState();
        navigate("a.vek");
        ASSERT_EQ(page.links[1].row, 47);
        run({press(c.x, c.y), kRelease});
        EXPECT_EQ(page.location, c.location) << c.x;
        EXPECT_EQ(page.scrollRow, c.scrollRow) << c.x;
    }
}

TEST_F(EventLoopTest, LeftAndRightButtonsTogetherDoNothing) {
    writeFile("a.vek", linkPage("b.vek"));
    navigate("a.vek");
    run({pointer(10, 20, 3), kRelease});
    EXPECT_EQ(page.location, "a.vek");
}

TEST_F(EventLoopTest, AddressEditEndedOnBackGoesBackInTheSamePass) {
    writeFile("a.vek", "$A\n");
    writeFile("b.vek", "$B\n");
    navigate("a.vek");
    navigate("b.vek");
    // The press on back ends the edit; had back waited for the next pass,
    // the release at the following poll would have stopped it.
    run({press(kAddressX, kAddressY), typing(kAddressX, kAddressY, 1, "xyz"), press(kBackX, kBackY),
         kRelease, kRelease});
    EXPECT_EQ(page.location, "a.vek");
    EXPECT_EQ(page.addressText, "a.vek");
}

TEST_F(EventLoopTest, AddressEditEndedOnGoNavigatesInTheNextPass) {
    writeFile("a.vek", "$A\n");
    writeFile("typed.vek", "$T\n");
    navigate("a.vek");
    const std::string typed = "\b\b\b\b\btyped.vek";
    run({press(kAddressX, kAddressY), typing(kAddressX, kAddressY, 0, typed), press(kGoX, kGoY),
         press(kGoX, kGoY), kRelease});
    EXPECT_EQ(page.location, "typed.vek");

    // Released before the next pass: the edit ends but nothing navigates.
    clearPageState();
    navigate("a.vek");
    run({press(kAddressX, kAddressY), typing(kAddressX, kAddressY, 0, typed), press(kGoX, kGoY),
         kRelease});
    EXPECT_EQ(page.location, "a.vek");
    EXPECT_EQ(page.addressText, "typed.vek");
}

TEST_F(EventLoopTest, EnterInTheAddressBarOpensTheLocationAndIgnoresThePointer) {
    writeFile("a.vek", "$A\n");
    writeFile("b.vek", "$B\n");
    writeFile("b.vekq", "$Q\n");
    navigate("a.vek");
    navigate("b.vek");
    // Enter while the pointer rests on back, button up: the typed location
    // opens as Go would open it, and back, which needs a click, is not hit.
    run({press(kAddressX, kAddressY), typing(kBackX, kBackY, 0, "q\r"), kRelease});
    EXPECT_EQ(page.location, "b.vekq");
    EXPECT_EQ(page.previousLocation, "b.vek");
}

TEST_F(EventLoopTest, FieldOfAFormWhoseButtonIsOffScreenCannotBeEdited) {
    // The field is on row 2, its submit button far below the window.
    writeFile("form.vek", "[>act\n||\n?q\n" + longPage(60) + "]\n");
    navigate("form.vek");
    ASSERT_NE(page.fields[1][1].row, 0);
    ASSERT_EQ(page.forms[1].row, 0);
    run({press(20, 20), typing(20, 20, 0, "abc"), kRelease});
    EXPECT_EQ(page.fields[1][1].value, "");
}

TEST_F(EventLoopTest, FieldEditKeepsItsValueAndSubmitSendsItOnce) {
    writeFile("form.vek", "[>result.vek\n||\n?q\n$ \n]&end\n");
    navigate("form.vek");
    const FieldEntry field = page.fields[1][1];
    const FormEntry form = page.forms[1];
    ASSERT_EQ(field.row, 2);
    ASSERT_EQ(form.row, 2);
    const int fieldX = field.x + 10, buttonX = form.x + 10, y = 20;
    // Click the field, type, click the submit button and hold it for long.
    std::vector<Step> script{press(fieldX, y), typing(fieldX, y, 0, "a b"), press(buttonX, y)};
    for (int i = 0; i < 20; ++i) script.push_back(press(buttonX, y));
    script.push_back(kRelease);
    run(script);
    EXPECT_EQ(page.location, "result.vek?q=a+b&end");
    EXPECT_EQ(page.previousLocation, "form.vek");  // submitted once only
}

TEST_F(EventLoopTest, ScrollButtonsRespectTheEndsOfThePage) {
    const int downX = 489, downY = 370, upX = 489, upY = 20;
    writeFile("short.vek", "$short\n");
    navigate("short.vek");
    ASSERT_EQ(page.atEnd, 1);
    run({press(downX, downY), kRelease});
    EXPECT_EQ(page.scrollRow, 0);

    writeFile("long.vek", longPage(60));  // one step down reaches its end
    clearPageState();
    navigate("long.vek");
    ASSERT_EQ(page.atEnd, 0);
    run({press(upX, upY), kRelease, press(downX, downY), press(downX, downY), kRelease});
    EXPECT_EQ(page.scrollRow, 16);  // up did nothing at the top; down acted once
    run({press(upX, upY), kRelease});
    EXPECT_EQ(page.scrollRow, 0);
}

TEST_F(EventLoopTest, ArrowKeysScrollWithinThePage) {
    writeFile("long.vek", longPage(100));  // its end shows from row 64 on
    navigate("long.vek");
    std::vector<Step> downs(6, specialKey("\xFFP"));
    run(downs);
    EXPECT_EQ(page.atEnd, 1);
    EXPECT_EQ(page.scrollRow, 64);
    run({specialKey("\xFFH")});
    EXPECT_EQ(page.scrollRow, 48);
    run({specialKey("\xFFH"), specialKey("\xFFH"), specialKey("\xFFH"), specialKey("\xFFH")});
    EXPECT_EQ(page.scrollRow, 0);
}

TEST_F(EventLoopTest, TimedRefreshFiresAfterItsSecondAndSpaceCancelsIt) {
    writeFile("wait.vek", "~2>next.vek\n$waiting\n");
    writeFile("next.vek", "$next\n");
    navigate("wait.vek");
    ASSERT_EQ(page.refreshAt, 1002);
    run({atClock(1002.9)});
    EXPECT_EQ(page.location, "wait.vek");  // 1002 is not past 1002
    run({atClock(1003.0)});
    EXPECT_EQ(page.location, "next.vek");

    clearPageState();
    setFakeClock(1000.0);
    navigate("wait.vek");
    run({typing(-1, -1, 0, " "), atClock(1010.0)});
    EXPECT_EQ(page.location, "wait.vek");
    EXPECT_EQ(page.refreshAt, 0);
    renderPage();  // as a scroll does: the deadline is armed again
    EXPECT_EQ(page.refreshAt, 1012);
}

// A change of the page's file is drawn at once where the reader is; one
// that follows within a quarter second waits for the rest of it.
TEST_F(EventLoopTest, ChangedPageFileIsDrawnAgainAtTheSameRowAtMostFourTimesASecond) {
    const auto version = [this](const std::string& target) {
        return longPage(20) + "_see>" + target + "\n" + longPage(60);
    };
    writeFile("page.vek", version("one.vek"));
    navigate("page.vek");
    std::vector<std::string> seen;
    const auto record = [&seen] { seen.push_back(page.links[1].target); };
    const auto change = [&](const std::string& target, double clock) {
        Step step = atClock(clock);
        step.before = [&, target] {
            record();
            writeFile("page.vek", version(target));
            headlessFileChanged();
        };
        return step;
    };
    Step look = atClock(1000.6);
    look.before = record;
    Step last;
    last.before = record;
    run({specialKey("\xFFP"), change("two.vek", 1000.0), change("three.vek", 1000.1),
         atClock(1000.2), look, last});
    EXPECT_EQ(seen, (std::vector<std::string>{"one.vek", "two.vek", "two.vek", "three.vek"}));
    EXPECT_EQ(page.scrollRow, 16);
    EXPECT_EQ(page.location, "page.vek");
    EXPECT_EQ(page.previousLocation, "");  // drawn again, not navigated to
}

TEST_F(EventLoopTest, SetHomeWritesTheLocationWithCrLf) {
    writeFile("SYS/VEK.INI", "old.vek\r\n");
    writeFile("here.vek", "$here\n");
    navigate("here.vek");
    run({press(80, 400), kRelease});
    EXPECT_EQ(page.homeLocation, "here.vek");
    EXPECT_EQ(readFile("SYS/VEK.INI"), "here.vek\r\n");
    EXPECT_FALSE(fs::exists("SYS/VEK.INI.new"));
}

// A home that cannot be saved is not taken for the session either: the Home
// button keeps the one that will come back at the next start, and a notice
// over the page says why.
TEST_F(EventLoopTest, SetHomeThatCannotBeSavedKeepsTheOldHomeAndSaysSo) {
    const struct {
        const char* name;
        const char* location;
        void (*breakIt)();
        const char* settingsAfter;  // nullptr: SYS/VEK.INI is not a file
    } cases[] = {
        {"settings file is a folder", "here.vek",
         [] {
             fs::remove("SYS/VEK.INI");
             fs::create_directory("SYS/VEK.INI");
         },
         nullptr},
        {"no SYS folder", "here.vek", [] { fs::remove_all("SYS"); }, nullptr},
        {"comma and double quote", "here.vek?a=1,\"2\"", [] {}, "old.vek\r\n"},
        // Back from the first page: kept, it would open a blank page at
        // every start.
        {"an empty location", "", [] {}, "old.vek\r\n"},
        {"no folder to save in", "here.vek", [] { refuseSaving("no folder of its own"); },
         "old.vek\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all("SYS");
        fs::create_directory("SYS");
        writeFile("SYS/VEK.INI", "old.vek\r\n");
        if (*c.location) writeFile(c.location, "$here\n");
        clearPageState();
        page.homeLocation = "old.vek";
        navigate(c.location);
        EXPECT_EQ(surfacePixel(5, 330), 0) << "the page ends above: cleared to black";
        c.breakIt();
        run({press(80, 400), kRelease});
        EXPECT_EQ(page.homeLocation, "old.vek");
        if (c.settingsAfter) {
            EXPECT_EQ(readFile("SYS/VEK.INI"), c.settingsAfter);
        }
        EXPECT_EQ(surfacePixel(5, 330), 7) << "the notice's band";
        refuseSaving("");
        if (fs::is_directory("SYS")) {
            for (const auto& entry : fs::directory_iterator("SYS"))
                EXPECT_EQ(entry.path().filename().string().find("VEK.INI."), std::string::npos);
        }
    }
}

// Every location reads back whole: a comma or leading blanks in quotes, a
// double quote as it is, any length; one line as older settings files hold
// it whenever the location needs no quotes.
TEST_F(EventLoopTest, SetHomeKeepsTheLocationWhole) {
    const std::string longLocation = "http://h/" + std::string(5000, 'x');
    const struct {
        std::string location, line;
    } cases[] = {
        {"pages/a b.vek", "pages/a b.vek\r\n"},
        {"page.vek?x=1,2", "\"page.vek?x=1,2\"\r\n"},
        {"  lead.vek", "\"  lead.vek\"\r\n"},
        {"tail.vek  ", "tail.vek  \r\n"},
        {"say\"hi\".vek", "say\"hi\".vek\r\n"},
        {longLocation, longLocation + "\r\n"},
        {longLocation + ",2", "\"" + longLocation + ",2\"\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location.substr(0, 40));
        clearPageState();
        page.location = c.location;
        run({press(80, 400), kRelease});
        EXPECT_EQ(page.homeLocation, c.location);
        EXPECT_EQ(readFile("SYS/VEK.INI"), c.line);
        EXPECT_EQ(readHomeSetting(), c.location);
    }
}

// Older settings files read as they always have.
TEST(HomeSetting, ReadsOneLineSettingsFilesAsBefore) {
    WorkDir dir;
    const struct {
        const char* file;
        const char* home;
    } cases[] = {
        {"home.vek\r\n", "home.vek"},
        {"  pages/a b,c\r\n", "pages/a b"},
        {"\"quoted.vek\"\r\n", "quoted.vek"},
        {"first.vek\r\nsecond.vek\r\n", "first.vek"},
        {"", ""},
    };
    for (const auto& c : cases) {
        writeFile("SYS/VEK.INI", c.file);
        EXPECT_EQ(readHomeSetting(), c.home) << c.file;
    }
}

TEST_F(EventLoopTest, IconHitRectanglesLeaveOutTheLeftAndTopLines) {
    writeFile("a.vek", "$A\n");
    writeFile("b.vek", "$B\n");
    struct Case {
        int x, y;
        bool hit;
    } cases[] = {
        {2, 400, false},  {3, 400, true},  {33, 400, true}, {34, 400, false},
        {20, 386, false}, {20, 387, true}, {20, 417, true}, {20, 418, false},
    };
    for (const Case& c : cases) {
        clearPageState();
        navigate("a.vek");
        navigate("b.vek");
        run({press(c.x, c.y), kRelease});
        EXPECT_EQ(page.location, c.hit ? "a.vek" : "b.vek") << c.x << "," << c.y;
    }
}
}  // namespace

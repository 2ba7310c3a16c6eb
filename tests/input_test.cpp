// The surface's input: the key queue, the key flags, the mouse latch, the
// headless script and the wait for input.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "gfx/surface.h"
#include "gfx/surface_internal.h"
#include "platform/headless.h"

namespace {

class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        useHeadless();
        openSurface(495, 430);
    }
    void TearDown() override { useHeadless(); }
};

TEST_F(InputTest, KeyQueueKeepsTheNewestFifteen) {
    for (int k = 1; k <= 16; ++k) headlessTypeKey(std::string(1, char('a' + k - 1)));
    for (int k = 2; k <= 16; ++k) EXPECT_EQ(readKey(), std::string(1, char('a' + k - 1)));
    EXPECT_EQ(readKey(), "");
}

TEST_F(InputTest, TwoByteKeyComesOutWhole) {
    headlessTypeKey("\xFFH");
    EXPECT_EQ(readKey(), "\xFFH");
    EXPECT_EQ(readKey(), "");
}

// A spin of the wheel is one readKey result per notch, in the order of
// everything typed around it, and takes one place in the queue however long.
TEST_F(InputTest, WheelNotchesComeOutOneByOneAndTakeOnePlaceEach) {
    const std::string up = "\xFFH", down = "\xFFP";
    headlessTypeKey("a");
    for (int notch = 0; notch < 20; ++notch) queueWheelNotches(down, 1);
    headlessTypeKey("b");
    queueWheelNotches(up, 3);
    queueWheelNotches(down, 2);
    for (int k = 0; k < 10; ++k) headlessTypeKey("c");  // 15 places taken, none lost
    std::vector<std::string> read;
    for (std::string key = readKey(); !key.empty(); key = readKey()) read.push_back(key);
    std::vector<std::string> expected{"a"};
    expected.insert(expected.end(), 20, down);
    expected.push_back("b");
    expected.insert(expected.end(), 3, up);
    expected.insert(expected.end(), 2, down);
    expected.insert(expected.end(), 10, "c");
    EXPECT_EQ(read, expected);
}

TEST_F(InputTest, KeyFlagsByScanCode) {
    headlessSetKeyDown(1, true);
    headlessSetKeyDown(200, true);
    EXPECT_TRUE(isKeyDown(1));
    EXPECT_FALSE(isKeyDown(2));
    EXPECT_FALSE(isKeyDown(200));
    EXPECT_FALSE(isKeyDown(-1));
    clearKeyFlags();
    EXPECT_FALSE(isKeyDown(1));
}

// What a poll reports after input that came between two polls. "wait" is
// the logic waiting for input, "key" a key typed, "read" the logic taking
// a key; the rest are mouse states (x, y, buttons) fed by the back end.
struct BetweenPolls {
    const char* label;
    std::vector<std::string> steps;
    MouseState first, second;  // the next two polls
};

void PrintTo(const BetweenPolls& c, std::ostream* os) { *os << c.label; }

class BetweenPollsTest : public InputTest, public ::testing::WithParamInterface<BetweenPolls> {};

TEST_P(BetweenPollsTest, PollReportsWhatTheReaderMeant) {
    headlessSetMouse({1, 1, 0, 0});
    pollMouse();
    for (const std::string& step : GetParam().steps) {
        if (step == "wait") {
            waitForInput(0);
        } else if (step == "key") {
            headlessTypeKey("a");
        } else if (step == "notches") {
            queueWheelNotches("\xFFP", 2);
        } else if (step == "read") {
            readKey();
        } else {
            int x = 0, y = 0, buttons = 0;
            ASSERT_EQ(std::sscanf(step.c_str(), "%d %d %d", &x, &y, &buttons), 3) << step;
            headlessSetMouse({x, y, x < 0 ? -1 : 0, buttons});
        }
    }
    for (const MouseState& expected : {GetParam().first, GetParam().second}) {
        const MouseState m = pollMouse();
        EXPECT_EQ(m.x, expected.x);
        EXPECT_EQ(m.y, expected.y);
        EXPECT_EQ(m.buttons, expected.buttons);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Taps, BetweenPollsTest,
    ::testing::Values(
        // A tap while waiting counts once, where it was made, not where the
        // pointer went after the release.
        BetweenPolls{
            "TapWhileWaiting", {"wait", "10 20 1", "30 40 0"}, {10, 20, 0, 1}, {30, 40, 0, 0}},
        BetweenPolls{"TapWhileBusy", {"10 20 1", "30 40 0"}, {30, 40, 0, 0}, {30, 40, 0, 0}},
        BetweenPolls{
            "StillHeldIsJustHeld", {"wait", "10 20 1", "30 40 1"}, {30, 40, 0, 1}, {30, 40, 0, 1}},
        // The buttons then down come with it: left held, right tapped.
        BetweenPolls{"RightTapWhileWaitingWithLeftHeld",
                     {"10 20 1", "wait", "10 20 3", "10 20 1"},
                     {10, 20, 0, 3},
                     {10, 20, 0, 1}},
        BetweenPolls{"RightTapWhileBusyWithLeftHeld",
                     {"10 20 1", "10 20 3", "10 20 1"},
                     {10, 20, 0, 1},
                     {10, 20, 0, 1}},
        BetweenPolls{"TapThenLeavingTheWindow",
                     {"wait", "10 20 1", "10 20 0", "-1 -1 -1"},
                     {10, 20, 0, 1},
                     {-1, -1, 0, -1}},
        // The first press is the one kept.
        BetweenPolls{"TwoTapsWhileWaiting",
                     {"wait", "10 20 1", "10 20 0", "50 60 1", "50 60 0"},
                     {10, 20, 0, 1},
                     {50, 60, 0, 0}},
        // Taking a key typed after the tap means acting on it first, on a page
        // the tap was not made on; a key typed before it is acted on in order.
        BetweenPolls{"KeyAfterTapIsTakenFirst",
                     {"wait", "10 20 1", "10 20 0", "key", "read"},
                     {10, 20, 0, 0},
                     {10, 20, 0, 0}},
        BetweenPolls{"KeyBeforeTap",
                     {"wait", "key", "10 20 1", "10 20 0", "read"},
                     {10, 20, 0, 1},
                     {10, 20, 0, 0}},
        // Two notches turned before the tap are two keys acted on before it.
        BetweenPolls{"TapAfterTwoNotches",
                     {"wait", "notches", "10 20 1", "10 20 0", "read", "read"},
                     {10, 20, 0, 1},
                     {10, 20, 0, 0}},
        // Once the logic has taken a key it is busy until its next poll.
        BetweenPolls{"TapAfterTakingAKey",
                     {"key", "wait", "read", "10 20 1", "10 20 0"},
                     {10, 20, 0, 0},
                     {10, 20, 0, 0}}),
    [](const ::testing::TestParamInfo<BetweenPolls>& p) { return p.param.label; });

TEST_F(InputTest, ButtonHeldAcrossAPollIsNotSeenAgainAfterItsRelease) {
    headlessSetMouse({10, 20, 0, 1});
    EXPECT_EQ(pollMouse().buttons, 1);
    headlessSetMouse({11, 20, 0, 1});  // moved while held
    headlessSetMouse({11, 20, 0, 0});
    EXPECT_EQ(pollMouse().buttons, 0);
}

TEST_F(InputTest, PointerOutsideReadsAllMinusOneEvenAfterAPress) {
    headlessSetMouse({10, 20, 0, 1});
    headlessSetMouse({-1, -1, -1, -1});
    const MouseState m = pollMouse();
    EXPECT_EQ(m.x, -1);
    EXPECT_EQ(m.y, -1);
    EXPECT_EQ(m.wheel, -1);
    EXPECT_EQ(m.buttons, -1);
}

TEST_F(InputTest, ScriptRunsBeforeEachPollWithItsNumber) {
    std::vector<int> seen;
    headlessOnPoll([&](int poll) {
        seen.push_back(poll);
        headlessSetMouse({poll, 0, 0, 0});
    });
    EXPECT_EQ(pollMouse().x, 1);
    EXPECT_EQ(pollMouse().x, 2);
    EXPECT_EQ(pollMouse().x, 3);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(headlessPollCount(), 3);
}

TEST_F(InputTest, UseHeadlessForgetsInputButKeepsPixels) {
    setPixel(3, 3, 4);
    headlessTypeKey("x");
    headlessSetKeyDown(1, true);
    headlessSetMouse({5, 5, 0, 1});
    int calls = 0;
    headlessOnPoll([&](int) { ++calls; });
    pollMouse();
    useHeadless();
    EXPECT_EQ(surfacePixel(3, 3), 4);
    EXPECT_EQ(readKey(), "");
    EXPECT_FALSE(isKeyDown(1));
    EXPECT_EQ(headlessPollCount(), 0);
    EXPECT_EQ(pollMouse().buttons, -1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(headlessPollCount(), 1);
}

TEST(HeadlessDeathTest, EndlessPollingAbortsWithAMessage) {
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            useHeadless();
            for (;;) pollMouse();
        },
        "never ended the loop");
    GTEST_FLAG_SET(death_test_style, style);
}

TEST(InputSignalTest, WaitEndsWhenAKeyArrivesAndAtOnceWhenOneIsWaiting) {
    useHeadless();
    pollMouse();  // marks everything so far as seen
    std::thread typist([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        queueKey("a");
    });
    const auto start = std::chrono::steady_clock::now();
    waitForInputSignal(60000);
    const auto waited = std::chrono::steady_clock::now() - start;
    typist.join();
    EXPECT_LT(waited, std::chrono::seconds(30));
    waitForInputSignal(60000);  // the key is still queued
    EXPECT_EQ(readKey(), "a");
    useHeadless();
}

}  // namespace

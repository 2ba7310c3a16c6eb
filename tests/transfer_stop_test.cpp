// Stopping transfers with Escape: the real wget against a server that
// accepts and never answers, and the event loop over a page whose
// fragments and timed refresh would otherwise fetch for ever.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "actions/navigate.h"
#include "app/browser.h"
#include "base/timer.h"
#include "document/page_state.h"
#include "gfx/font.h"
#include "gfx/surface.h"
#include "net/transfer.h"
#include "platform/headless.h"
#include "tests/loopback.h"
#include "tests/test_files.h"
#include "tests/work_dir.h"

namespace fs = std::filesystem;

namespace {

constexpr int kEscape = 1;

// A brief press of Escape, as the window reports one.
void tapEscape() {
    headlessSetKeyDown(kEscape, true);
    headlessSetKeyDown(kEscape, false);
}

// The ids of this process's children, from every thread.
std::vector<std::string> ourChildren() {
    std::vector<std::string> found;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream in(task.path() / "children");
        for (std::string pid; in >> pid;) found.push_back(pid);
    }
    return found;
}

class TransferStopTest : public ::testing::Test {
protected:
    void SetUp() override {
        useHeadless();
        openSurface(495, 430);
        loadFont();
        clearPageState();
        setFakeClock(1000.0);
        const char* tmp = getenv("TMPDIR");
        oldTmp = tmp ? tmp : "";
        hadTmp = tmp != nullptr;
        fs::create_directory(privateTmp);
        setenv("TMPDIR", privateTmp.c_str(), 1);
        // As the browser's start-up does: Escape stops a transfer.
        setTransferStopQuery(stopRequested);
    }
    void TearDown() override {
        hadTmp ? setenv("TMPDIR", oldTmp.c_str(), 1) : unsetenv("TMPDIR");
        setTransferFunction(nullptr);
        setTransferStopQuery(nullptr);
        useRealClock();
        useHeadless();
    }
    WorkDir work;
    const fs::path privateTmp = work.path() / "tmp";
    std::string oldTmp;
    bool hadTmp = false;
};

TEST_F(TransferStopTest, EscapeEndsWgetOnASilentServerAtOnceAndLeavesNothing) {
    // Listening only: the kernel completes the connection, nobody answers.
    const LoopbackPort silent = bindLoopback(true);
    ASSERT_NE(silent.port, 0);
    const int listener = silent.fd;
    const std::string url = loopbackUrl(silent, "/never");

    // Escape comes once wget runs: its settings folder is there.
    std::thread reader([this] {
        for (int i = 0; i < 1000 && fs::is_empty(privateTmp); ++i) usleep(10000);
        tapEscape();
    });
    const auto started = std::chrono::steady_clock::now();
    runDownloader("SYS/VEKT00.VEK", url, TransferKind::Page);
    const auto took = std::chrono::steady_clock::now() - started;
    reader.join();
    close(listener);
    EXPECT_TRUE(transferStopped());
    // The server would hold it for the read time-out, 10 seconds.
    EXPECT_LT(took, std::chrono::seconds(8));
    EXPECT_TRUE(ourChildren().empty());
    EXPECT_TRUE(fs::is_empty(privateTmp));
}

std::vector<std::string> fetched;
bool tapDuringFetch = false;
bool holdDuringFetch = false;

// Writes what a fragment's server would send; presses Escape first when
// told to, as a reader does while the fetch runs.
void fakeTransfer(const std::string& outputName, const std::string& location) {
    fetched.push_back(location);
    if (tapDuringFetch) tapEscape();
    if (holdDuringFetch) headlessSetKeyDown(kEscape, true);
    writeFile(outputName, "$arrived from " + location + "\n");
}

// Keys a reader presses while the fetch runs: a second Enter on the
// download link, Alt+Left, Tab.
void keysDuringFetch(const std::string& outputName, const std::string&) {
    headlessTypeKey("\r");
    headlessTypeKey(std::string{char(0xff), char(155)});
    headlessTypeKey("\t");
    tapEscape();
    writeFile(outputName, "");
}

TEST_F(TransferStopTest, KeysPressedWhileATransferRunsAreDroppedAndEscapeStillStops) {
    setTransferHold(holdBackKeys);
    setTransferFunction(keysDuringFetch);
    headlessTypeKey("a");  // before the transfer: it waits as always
    runDownloader("SYS/VEKT00.VEK", "http://127.0.0.1:9/x.vek", TransferKind::Page);
    EXPECT_TRUE(stopRequested());
    EXPECT_EQ(readKey(), "a");
    EXPECT_EQ(readKey(), "");
    // After the transfer a key acts again.
    headlessTypeKey("\t");
    EXPECT_EQ(readKey(), "\t");
    setTransferHold(nullptr);
    clearStopRequest();
}

TEST_F(TransferStopTest, AStopKeepsLaterTransfersFromStartingUntilCleared) {
    setTransferFunction(fakeTransfer);
    fetched.clear();
    writeFile("SYS/VEKT02.VEK", "$an earlier page's fragment\n");
    tapEscape();
    runDownloader("SYS/VEKT02.VEK", "f2", TransferKind::Page);
    EXPECT_TRUE(transferStopped());
    EXPECT_TRUE(fetched.empty());
    // Never shown as if fetched now.
    EXPECT_EQ(readFile("SYS/VEKT02.VEK"), "");

    clearStopRequest();
    runDownloader("SYS/VEKT02.VEK", "f2", TransferKind::Page);
    EXPECT_FALSE(transferStopped());
    EXPECT_EQ(fetched, std::vector<std::string>{"f2"});
    EXPECT_EQ(readFile("SYS/VEKT02.VEK"), "$arrived from f2\n");
}

// A page that refreshes itself every second, with a link on row 0 to a
// page with one fragment, and four fragments of its own.
const char kLoopPage[] = "~0>loop.vek\n_Next>next.vek\n|\n\"f1\n|\n\"f2\n|\n\"f3\n|\n\"f4\n|\n";

TEST_F(TransferStopTest, TapStopsThePassAndItsRefreshButNotTheLoopOrLaterPasses) {
    writeFile("loop.vek", kLoopPage);
    writeFile("next.vek", "\"g1\n");
    setTransferFunction(fakeTransfer);
    navigate("loop.vek");
    ASSERT_EQ(page.refreshAt, 1000);
    fetched.clear();
    tapDuringFetch = true;
    headlessOnPoll([](int poll) {
        tapDuringFetch = poll < 2;
        if (poll == 1) setFakeClock(1001.0);                       // the refresh falls due
        if (poll == 2) setFakeClock(1005.0);                       // long past it
        if (poll == 3) headlessSetMouse(MouseState{10, 3, 0, 1});  // on "Next"
        if (poll == 4) headlessSetMouse(MouseState{10, 3, 0, 0});
        if (poll >= 5) headlessSetKeyDown(kEscape, true);
    });
    runEventLoop();
    tapDuringFetch = false;
    // The refresh's first fragment was stopped, the other three never
    // started; the refresh did not come back; the next page fetched again,
    // and is what the reader was left with when Escape held ended it.
    EXPECT_EQ(fetched, (std::vector<std::string>{"f1", "g1"}));
    EXPECT_EQ(page.location, "next.vek");
}

TEST_F(TransferStopTest, EscapeStillHeldAfterTheStopEndsTheLoop) {
    writeFile("loop.vek", kLoopPage);
    setTransferFunction(fakeTransfer);
    navigate("loop.vek");
    fetched.clear();
    headlessOnPoll([](int poll) {
        holdDuringFetch = true;
        if (poll == 1) setFakeClock(1001.0);
        // A loop that went on after the stop would follow "Next" here.
        if (poll == 2) headlessSetMouse(MouseState{10, 3, 0, 1});
        if (poll == 3) headlessSetMouse(MouseState{10, 3, 0, 0});
    });
    runEventLoop();
    holdDuringFetch = false;
    // It ended on the page whose fragment was stopped, and fetched nothing
    // after it.
    EXPECT_EQ(fetched, std::vector<std::string>{"f1"});
    EXPECT_EQ(page.location, "loop.vek");
    EXPECT_EQ(readFile("SYS/VEKT04.VEK"), "");
}

TEST_F(TransferStopTest, EscapeTypedInTheAddressBarIsNoStop) {
    // The click that ends the edit lands on Home, which fetches at once.
    page.homeLocation = "http://home.example/";
    setTransferFunction(fakeTransfer);
    fetched.clear();
    headlessOnPoll([](int poll) {
        if (poll == 1 || poll == 2)
            headlessSetMouse(MouseState{100, 424, 0, 1});  // the address bar
        if (poll == 2) tapEscape();
        if (poll == 3) headlessSetMouse(MouseState{100, 424, 0, 0});
        if (poll == 4) headlessSetMouse(MouseState{52, 402, 0, 1});  // Home
        if (poll == 5) headlessSetMouse(MouseState{52, 402, 0, 0});
        if (poll >= 6) headlessSetKeyDown(kEscape, true);
    });
    runEventLoop();
    EXPECT_EQ(fetched, std::vector<std::string>{"http://home.example/"});
    EXPECT_FALSE(transferStopped());
}

}  // namespace

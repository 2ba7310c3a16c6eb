// The message a download link shows while its transfer runs, and the one
// that says why a download came to nothing, read back from the surface
// through the readable test font.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "actions/download_link.h"
#include "document/pass_notes.h"
#include "net/transfer.h"
#include "tests/renderer_fixture.h"

namespace rendertest {
namespace {

namespace fs = std::filesystem;

// The message: scale-2 text in colour 0 drawn at (10, 320), so that its
// glyphs' top row is y 322; or, too long for those, scale-1 text from y 321.
std::string messageText() {
    const std::string large = textAt(10, 322, 0, 2);
    return large.empty() ? textAt(10, 321, 0, 1) : large;
}

std::vector<std::string> transfers;
// The message as it stood when the page began to be drawn again.
std::string messageAtRedraw;

void recordTransfer(const std::string& outputName, const std::string&) {
    transfers.push_back(outputName);
}

void noteRedraw(const PassEvent& event, void*) {
    if (event.note == PassNote::LineRead && messageAtRedraw.empty())
        messageAtRedraw = messageText();
}

// The hidden files downloads are written into, left in the folder.
std::vector<std::string> leftovers() {
    std::vector<std::string> found;
    for (const fs::directory_entry& e : fs::directory_iterator("."))
        if (e.path().filename().string().rfind(".nuva-download-", 0) == 0)
            found.push_back(e.path());
    return found;
}

class DownloadMessageTest : public RendererTest {
protected:
    void SetUp() override {
        RendererTest::SetUp();
        transfers.clear();
        messageAtRedraw.clear();
        setPassWatcher({noteRedraw, nullptr});
        // A page drawn far below its end draws nothing, so what stands on
        // the surface after the download is what the download drew.
        writeFile("page.vek", "|\r\n");
        page.location = "page.vek";
        page.scrollRow = 1600;
    }
    void TearDown() override {
        setPassWatcher({});
        setTransferFunction(nullptr);
        RendererTest::TearDown();
    }
};

TEST_F(DownloadMessageTest, NamesWhatWasTriedEvenWhenNothingCanBeWritten) {
    setTransferFunction(recordTransfer);
    writeFile("taken.zip", "mine");
    struct Case {
        std::string target, message, failure;
        bool transfer;
    };
    const std::vector<Case> cases = {
        // The stand-in transfer ends as an unreachable location does.
        {"http://h/files/a.zip", "Downloading 'a.zip'", "cannot connect", true},
        {"http://h/taken.zip", "Downloading 'taken.zip.1'", "cannot connect", true},
        {"http://h/.profile", "Downloading '_.profile'", "cannot connect", true},
        // Too long a name for the file system: still named, nothing fetched.
        // Its end, in small letters within the page window.
        {"http://h/" + rep(300, 'x'), "Downloading '..." + rep(61, 'x') + "'", "name too long",
         false},
        {"http://h/dir/", "Downloading ''", "no file name", false},
        {"http://h/..", "Downloading '..'", "no file name", false},
    };
    for (const Case& c : cases) {
        transfers.clear();
        messageAtRedraw.clear();
        downloadFile(c.target);
        EXPECT_EQ(messageAtRedraw, c.message) << c.target;
        EXPECT_EQ(messageText(), "Download failed: " + c.failure) << c.target;
        EXPECT_EQ(transfers.size(), c.transfer ? 1u : 0u) << c.target;
    }
    EXPECT_EQ(readFile("taken.zip"), "mine");
    EXPECT_TRUE(leftovers().empty());
}

// wget's way of ending, as the real one ends on each fault (see the
// transfers against a loopback server), and what the reader is told.
TEST_F(DownloadMessageTest, AFailedDownloadLeavesNothingAndSaysWhy) {
    installFakeWget();
    struct Case {
        std::string ending, target, failure;
    };
    const std::vector<Case> cases = {
        {"8", "empty", "not found"},
        {"4", "none", "cannot connect"},
        {"4", "http://h/a.zip", "cut short"},
        {"3", "http://h/a.zip", "disk full"},
        {"1", "http://h/a.zip", "wget failed"},
        {"TERM", "http://h/a.zip", "stopped"},
        {"KILL", "none", "stopped"},
    };
    fakeWget->serve("part of it");
    for (const Case& c : cases) {
        fakeWget->endWith(c.ending);
        messageAtRedraw.clear();
        const std::string name = downloadName(c.target);
        downloadFile(c.target);
        EXPECT_EQ(messageAtRedraw, "Downloading '" + name + "'") << c.ending;
        EXPECT_EQ(messageText(), "Download failed: " + c.failure) << c.ending;
        EXPECT_FALSE(fs::exists(name)) << c.ending;
        EXPECT_TRUE(leftovers().empty()) << c.ending;
    }
    EXPECT_EQ(fakeWget->runs().size(), cases.size());
}

TEST_F(DownloadMessageTest, AWholeDownloadKeepsItsMessageAndItsBytes) {
    installFakeWget();
    const std::string bytes("\x00\x01\r\n\xff tail", 10);
    fakeWget->serve(bytes);
    downloadFile("http://h/files/a.zip");
    EXPECT_EQ(messageAtRedraw, "Downloading 'a.zip'");
    EXPECT_EQ(messageText(), "Downloading 'a.zip'");
    EXPECT_EQ(readFile("a.zip"), bytes);
    EXPECT_TRUE(leftovers().empty());
}

// A download saved under another name than its location's last segment
// says the name it got; one saved under that segment leaves the message.
TEST_F(DownloadMessageTest, ADownloadSavedUnderAnotherNameSaysWhichName) {
    installFakeWget();
    fakeWget->serve("bytes");
    writeFile("taken.zip", "mine");
    struct Case {
        std::string target, saved, message;
    };
    const std::vector<Case> cases = {
        {"http://h/taken.zip", "taken.zip.1", "Saved as 'taken.zip.1'"},
        {"http://h/.profile", "_.profile", "Saved as '_.profile'"},
        {"http://h/free.zip", "free.zip", "Downloading 'free.zip'"},
    };
    for (const Case& c : cases) {
        downloadFile(c.target);
        EXPECT_EQ(readFile(c.saved), "bytes") << c.target;
        EXPECT_EQ(messageText(), c.message) << c.target;
    }
    EXPECT_EQ(readFile("taken.zip"), "mine");
}

// The message stands over the page drawn again, on a band of its own, and
// goes with the next pass.
TEST_F(DownloadMessageTest, TheFailureStaysOverThePageUntilItIsDrawnAgain) {
    installFakeWget();
    fakeWget->endWith("8");
    std::string text;
    for (int i = 0; i < 60; ++i) text += "$row " + std::to_string(i) + "\r\n|\r\n";
    writeFile("page.vek", text);
    page.scrollRow = 0;
    downloadFile("http://h/a.zip");
    EXPECT_EQ(rowText(0), "row 0");
    EXPECT_EQ(messageText(), "Download failed: not found");
    // Window rows 40 to 42, edge to edge of the page window.
    EXPECT_TRUE(rectIs(2, 320, 9, 343, 7));
    EXPECT_TRUE(rectIs(482 - 8, 320, 482, 343, 7));
    EXPECT_EQ(rowText(39), "row 39");
    EXPECT_EQ(rowText(43), "row 43");
    renderPage();
    for (int r = 40; r <= 42; ++r) EXPECT_EQ(rowText(r), "row " + std::to_string(r));
}

}  // namespace
}  // namespace rendertest

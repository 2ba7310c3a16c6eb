// The message a download link shows while its transfer runs, read back from
// the surface through the readable test font.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/download_link.h"
#include "net/transfer.h"
#include "tests/renderer_fixture.h"

namespace rendertest {
namespace {

std::vector<std::string> transfers;

void recordTransfer(const std::string& outputName, const std::string&) {
    transfers.push_back(outputName);
}

// The message: scale-2 text in colour 0 drawn at (10, 320), so that its
// glyphs' top row is y 322.
std::string messageText() { return textAt(10, 322, 0, 2); }

class DownloadMessageTest : public RendererTest {
protected:
    void SetUp() override {
        RendererTest::SetUp();
        transfers.clear();
        setTransferFunction(recordTransfer);
        // A missing page far below its end draws nothing, so the message
        // stays on the surface after the download shows the page again.
        page.location = "missing.vek";
        page.scrollRow = 1600;
    }
    void TearDown() override {
        setTransferFunction(nullptr);
        RendererTest::TearDown();
    }
};

TEST_F(DownloadMessageTest, NamesWhatWasTriedEvenWhenNothingCanBeWritten) {
    writeFile("taken.zip", "mine");
    struct Case { std::string target, message; bool transfer; };
    const std::vector<Case> cases = {
        {"http://h/files/a.zip", "Downloading 'a.zip'", true},
        {"http://h/taken.zip", "Downloading 'taken.zip.1'", true},
        {"http://h/.profile", "Downloading '_.profile'", true},
        // Too long a name for the file system: still named, nothing fetched.
        {"http://h/" + rep(300, 'x'), "Downloading '" + rep(27, 'x'), false},
        {"http://h/dir/", "Downloading ''", false},
        {"http://h/..", "Downloading '..'", false},
    };
    for (const Case& c : cases) {
        transfers.clear();
        downloadFile(c.target);
        EXPECT_EQ(messageText(), c.message) << c.target;
        EXPECT_EQ(transfers.size(), c.transfer ? 1u : 0u) << c.target;
    }
}

}  // namespace
}  // namespace rendertest

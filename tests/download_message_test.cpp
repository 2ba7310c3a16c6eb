// The message a download link shows while its transfer runs, read back from
// the surface through the readable test font.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/download.h"
#include "net/downloader.h"
#include "tests/renderer_fixture.h"

namespace rendertest {
namespace {

std::vector<std::string> transfers;

void recordTransfer(const std::string& outputName, const std::string&) {
    transfers.push_back(outputName);
}

// The scale-2 text drawn in colour 0 from (10, 320), one character per
// 12-pixel cell, up to the surface's right edge.
std::string messageText() {
    std::string s;
    for (int x = 10; x + 11 < surfaceWidth(); x += 12) {
        bool glyph = true;
        for (int k = 0; k < 6; ++k) glyph = glyph && surfacePixel(x + 2 * k, 322) == 0;
        if (!glyph) break;
        int code = 0;
        for (int k = 0; k < 6; ++k) code |= surfacePixel(x + 2 * k, 324) == 0 ? 1 << k : 0;
        for (int k = 0; k < 2; ++k) code |= surfacePixel(x + 2 * k, 326) == 0 ? 1 << (k + 6) : 0;
        s += char(code);
    }
    return s;
}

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

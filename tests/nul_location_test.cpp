// A location or file name holding a NUL byte cannot be handed to any
// program whole: the transfer is not started at all, its output file stays
// as it was, and the browser goes on as after a transfer that failed.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "actions/download_link.h"
#include "actions/navigate.h"
#include "net/transfer.h"
#include "tests/renderer_fixture.h"

namespace rendertest {
namespace {

namespace fs = std::filesystem;

const std::string kFragment("http://\0h/f2", 12);
const std::string kPage("http://\0h/p", 11);
const std::string kDownload("http://a\0b/f.zip", 16);

// Every name in the working directory, hidden ones too.
std::set<std::string> namesHere() {
    std::set<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator("."))
        names.insert(e.path().filename());
    return names;
}

class NulLocationTest : public RendererTest {
protected:
    void SetUp() override {
        RendererTest::SetUp();
        installFakeWget();
    }
};

// Byte 0 has no glyph, so it shows as an empty cell, read back as ".".
TEST_F(NulLocationTest, AFragmentWithNoFileShowsItsLocation) {
    renderBytes("\"" + kFragment + "\r\n");
    EXPECT_EQ(rowText(0), "http://.h/f2");
    EXPECT_FALSE(fs::exists("SYS/VEKT01.VEK"));
    EXPECT_TRUE(fakeWget->runs().empty());
}

TEST_F(NulLocationTest, AFragmentShowsWhatAnEarlierFetchLeft) {
    writeFile("SYS/VEKT01.VEK", "earlier\r\nsecond\r\n");
    renderBytes("\"" + kFragment + "\r\n");
    EXPECT_EQ(rowText(0), "earlier");
    EXPECT_EQ(readFile("SYS/VEKT01.VEK"), "earlier\r\nsecond\r\n");
    EXPECT_TRUE(fakeWget->runs().empty());
}

// Both links as a page gives them, so the NUL is the one the page holds.
TEST_F(NulLocationTest, LinksToAPageAndADownloadStartNothing) {
    writeFile("SYS/VEKT00.VEK", "$earlier page\r\n");
    renderBytes("_go>" + kPage + "\r\n^get>" + kDownload + "\r\n");
    ASSERT_EQ(page.links[1].target, kPage);
    ASSERT_EQ(page.links[2].target, kDownload);

    navigate(page.links[1].target);
    EXPECT_EQ(rowText(0), "earlier page");
    EXPECT_EQ(readFile("SYS/VEKT00.VEK"), "$earlier page\r\n");

    const std::set<std::string> before = namesHere();
    downloadFile(kDownload);
    EXPECT_EQ(textAt(10, 322, 0, 2), "Download failed: bad location");
    EXPECT_EQ(namesHere(), before) << "nothing saved, nothing left";
    EXPECT_TRUE(fakeWget->runs().empty());

    // The same locations without the NUL are fetched.
    navigate("http://h/p");
    downloadFile("http://ab/f.zip");
    EXPECT_EQ(fakeWget->runs().size(), 2u);
}

TEST_F(NulLocationTest, AnOutputNameWithANulIsNotWritten) {
    const TransferOutcome outcome =
        runDownloader(std::string("SYS/x\0y", 7), "http://h/p", TransferKind::Page).outcome;
    EXPECT_EQ(outcome, TransferOutcome::Refused);
    EXPECT_FALSE(fs::exists("SYS/x"));
    EXPECT_TRUE(fakeWget->runs().empty());
}

}  // namespace
}  // namespace rendertest

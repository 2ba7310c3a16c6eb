// The bookmarks and the history as the files they are written to: what an
// entry looks like, that the history keeps the newest 1,000, that a page is
// bookmarked once, that nuva-check finds nothing in either, and that a
// writer killed at any moment leaves the old file whole.
#include "actions/memory_pages.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "actions/bookmarks.h"
#include "actions/history.h"
#include "document/page_state.h"
#include "gfx/font.h"
#include "gfx/surface.h"
#include "platform/headless.h"
#include "tests/test_files.h"
#include "tests/test_font.h"
#include "tests/work_dir.h"

namespace {

// The targets of the link records of `text`, in order.
std::vector<std::string> targets(const std::string& text) {
    std::vector<std::string> found;
    std::string line, target;
    // start jumps to one past each newline. Once find returns npos, npos + 1 wraps to 0, so a last
    // line with no newline must end the loop through the break below and not through the loop
    // condition.
    for (size_t start = 0; start < text.size(); start = text.find('\n', start) + 1) {
        const size_t end = text.find('\n', start);
        line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Records end in CR LF, and dropping the CR gives linkTarget the line without it, just as
        // the record is written.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Only the lines that linkTarget accepts are counted. The "$" time rows and "|" rows are
        // not, which is why the history's link count equals its entry count.
        if (linkTarget(line, target)) found.push_back(target);
        if (end == std::string::npos) break;
    }
    return found;
}

// Gives a distinct location per number; for example, pageName(7) is "pages/p7.vek".
std::string pageName(int n) { return "pages/p" + std::to_string(n) + ".vek"; }

// Pages 0 through kHistoryEntries are opened, one more than is kept, so exactly one entry must go.
// The newest comes first, and page 0, the oldest, is the one dropped.
TEST(History, KeepsTheNewestThousandNewestFirst) {
    std::string text;
    for (int n = 0; n <= kHistoryEntries; ++n)
        text = withOpenedPage(text, pageName(n), "2026-12-13 17:" + std::to_string(n % 60));
    const std::vector<std::string> kept = targets(text);
    ASSERT_EQ(kept.size(), size_t(kHistoryEntries));
    EXPECT_EQ(kept.front(), pageName(kHistoryEntries));
    EXPECT_EQ(kept.back(), pageName(1)) << "the oldest, page 0, goes";
}

// An entry is a "$" row holding the time followed by two spaces, then a link whose label and
// target are both the location, then a "|" row, each ending in CR LF. substr from "$2026" skips
// whatever withOpenedPage writes before the first entry.
TEST(History, EachEntryIsTheTimeThenALinkOnOneRow) {
    const std::string text = withOpenedPage("", "home.vek", "2026-12-13 17:21");
    EXPECT_EQ(text.substr(text.find("$2026")),
              "$2026-12-13 17:21  \r\n_home.vek>home.vek\r\n|\r\n");
}

// Only a page opened straight after itself is merged. Opening a, b, a keeps three entries, while
// a, b, b keeps two, newest first. minute - 1 is the last minute used, so the merged entry must
// carry the latest time rather than the first.
TEST(History, APageOpenedAgainStraightAfterItselfKeepsOneEntry) {
    struct Case {
        const char* name;
        std::vector<std::string> opened;
        std::vector<std::string> kept;
    } cases[] = {
        {"a page that refreshes itself", {"a.vek", "a.vek", "a.vek"}, {"a.vek"}},
        {"back and forth", {"a.vek", "b.vek", "a.vek"}, {"a.vek", "b.vek", "a.vek"}},
        {"again after another", {"a.vek", "b.vek", "b.vek"}, {"b.vek", "a.vek"}},
    };
    for (const Case& c : cases) {
        std::string text;
        int minute = 10;
        for (const std::string& location : c.opened)
            text = withOpenedPage(text, location, "2026-12-13 17:" + std::to_string(minute++));
        EXPECT_EQ(targets(text), c.kept) << c.name;
        EXPECT_NE(text.find("17:" + std::to_string(minute - 1)), std::string::npos)
            << c.name << ": the latest time is kept";
    }
}

// A location already present leaves the text unchanged byte for byte. For text whose last line has
// no line end, the new record is preceded by CR LF, so the reader's "$the end" line stays intact.
TEST(Bookmarks, APageIsAddedOnceAtTheEnd) {
    const std::string first = withBookmark("", "home.vek");
    EXPECT_EQ(targets(first), std::vector<std::string>{"home.vek"});
    EXPECT_EQ(withBookmark(first, "home.vek"), first);
    // The reader's own edits stay as they are, a last line without its end too.
    const std::string edited = "$My pages\r\n_Home>home.vek\r\n|\r\n$the end";
    EXPECT_EQ(withBookmark(edited, "home.vek"), edited);
    EXPECT_EQ(withBookmark(edited, "b.vek"), edited + "\r\n_b.vek>b.vek\r\n|\r\n");
}

// locationLabel fits a location into room cells. ">" becomes "?", and each byte of the two-byte é
// becomes "?". A location too long keeps its tail behind "...", so with 8 cells you get "..." plus
// the last 5 characters.
TEST(Labels, ShowTheLocationAsTheWindowCan) {
    struct Case {
        std::string location;
        int room;
        std::string label;
    } cases[] = {
        {"home.vek", 79, "home.vek"},
        {"http://h/?a=>b", 79, "http://h/?a=?b"},
        {"caf\xc3\xa9.vek", 79, "caf??.vek"},
        {"abcdefghij", 8, "...fghij"},
    };
    for (const Case& c : cases) EXPECT_EQ(locationLabel(c.location, c.room), c.label);
    std::string target;
    // Only the label is altered, while the target after the first ">" keeps its own ">".
    // linkTarget must therefore split at the first ">" to return the target whole.
    const std::string record = linkRecord("http://h/?a=>b", 79);
    EXPECT_EQ(record, "_http://h/?a=?b>http://h/?a=>b\r\n") << "the target is kept whole";
    // The CR LF is cut first, as targets() does, so linkTarget gets a bare line.
    ASSERT_TRUE(linkTarget(record.substr(0, record.size() - 2), target));
    EXPECT_EQ(target, "http://h/?a=>b");
}

// Runs nuva-check through the shell with stderr merged into stdout and collects all of its output.
// It returns the exit code, or -1 if popen fails or the program did not exit normally. The
// arguments are not quoted, so they must contain no shell-special characters.
int runCheck(const std::string& arguments, std::string& output) {
    FILE* p = popen((std::string(NUVA_CHECK_PROGRAM) + " " + arguments + " 2>&1").c_str(), "r");
    if (!p) return -1;
    char block[4096];
    for (size_t n; (n = fread(block, 1, sizeof block, p)) > 0;) output.append(block, n);
    const int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Long locations, ones a label cannot show as they are, and more links than
// one window holds.
TEST(MemoryPages, NuvaCheckFindsNothingInEither) {
    WorkDir work;
    std::filesystem::create_directory("pages");
    std::vector<std::string> locations = {"http://example.org/a?b=>c",
                                          "http://example.org/caf\xc3\xa9.vek",
                                          "http://example.org/" + std::string(150, 'x') + ".vek"};
    // Every page location is written as a real file, so the links in both files point at pages
    // that exist.
    for (int n = 0; n < 60; ++n) {
        writeFile(pageName(n), "$page\n");
        locations.push_back(pageName(n));
    }
    std::string history, bookmarks;
    for (const std::string& location : locations) {
        history = withOpenedPage(history, location, "2026-12-13 17:21");
        bookmarks = withBookmark(bookmarks, location);
    }
    writeFile(kHistoryPage, history);
    writeFile(kBookmarksPage, bookmarks);
    std::string output;
    // Both exit status 0 and empty output are required, and the output is printed if the status
    // check fails.
    EXPECT_EQ(runCheck(std::string(kHistoryPage) + " " + kBookmarksPage, output), 0) << output;
    EXPECT_EQ(output, "");
}

class WrittenHistory : public ::testing::Test {
protected:
    void SetUp() override {
        writeTestFont();
        useHeadless();
        openSurface(495, 430);
        clearPageState();
        loadFont();
    }
    // keepHistory is turned off after each test so the next test does not start with history kept.
    void TearDown() override { keepHistory(false); }
    WorkDir work;
};

// Noting a page while history is not kept writes no file. Once history is kept, the history page,
// the bookmarks page and an empty location are left out, and only the two ordinary locations are
// written, newest first.
TEST_F(WrittenHistory, OnlyWhenKeptAndNeverForItselfOrTheBookmarks) {
    notePageOpened("a.vek");
    writeOpenedPages();
    EXPECT_FALSE(std::filesystem::exists(kHistoryPage)) << "not kept: nothing is written";
    keepHistory(true);
    for (const char* location : {"a.vek", kHistoryPage, "b.vek", kBookmarksPage, ""})
        notePageOpened(location);
    writeOpenedPages();
    EXPECT_EQ(targets(readFile(kHistoryPage)), (std::vector<std::string>{"b.vek", "a.vek"}));
}

// Writers killed at random moments while they write a history of 1,000
// entries: each time the file is one a writer wrote whole.
TEST_F(WrittenHistory, AWriterKilledMidWayLeavesTheOldFileWhole) {
    std::string text;
    // The test starts from a full history of kHistoryEntries entries, so any write that completes
    // keeps the count at exactly kHistoryEntries.
    for (int n = 0; n < kHistoryEntries; ++n) text = withOpenedPage(text, pageName(n), "then");
    writeFile(kHistoryPage, text);
    keepHistory(true);
    // Each round forks a writer and kills it after 2000 + 1500 × round microseconds: 2.0 ms in
    // round 0, rising to 30.5 ms in round 19. This makes the kill land at different points of a
    // write.
    for (int round = 0; round < 20; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child never leaves this loop. It cycles through 2000 page names, so consecutive
        // notes differ and every write changes the file.
        if (child == 0) {
            for (int n = 0;; ++n) {
                notePageOpened(pageName(n % 2000));
                writeOpenedPages();
            }
        }
        usleep(useconds_t(2000 + 1500 * round));
        // SIGKILL cannot be caught, so the writer cannot finish its write. waitpid reaps the child
        // before the file is read.
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        const std::string now = readFile(kHistoryPage);
        // A file that is not whole would show as fewer link records or a missing final "|" row.
        // ASSERT stops at the first such round.
        ASSERT_EQ(targets(now).size(), size_t(kHistoryEntries)) << "round " << round;
        ASSERT_EQ(now.substr(now.size() - 3), "|\r\n") << "round " << round;
    }
}

}  // namespace

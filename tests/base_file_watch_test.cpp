// Watching a page's file: what happens to it on disk is seen at once, in any
// of the ways editors save, and nothing else in its folder is.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "base/file_watch.h"
#include "tests/test_files.h"
#include "tests/work_dir.h"

namespace fs = std::filesystem;

namespace {

class FileWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory("pages");
        writeFile("pages/page.vek", "$first\n");
        writeFile("pages/other.vek", "$other\n");
        takeFileChanges();
    }
    void TearDown() override {
        watchFile("");
        takeFileChanges();
    }
    // Whether the descriptor is readable now, without waiting.
    static bool readable() {
        pollfd ready{fileWatchDescriptor(), POLLIN, 0};
        return poll(&ready, 1, 0) == 1;
    }
    WorkDir work;
};

TEST_F(FileWatchTest, EveryWayOfSavingIsSeenAndNothingElse) {
    ASSERT_GE(fileWatchDescriptor(), 0);
    struct Case {
        const char* name;
        std::function<void()> act;
        bool seen;
    };
    const Case cases[] = {
        {"written in place", [] { writeFile("pages/page.vek", "$second\n"); }, true},
        {"appended to",
         [] {
             FILE* f = std::fopen("pages/page.vek", "a");
             std::fputs("$more\n", f);
             std::fclose(f);
         },
         true},
        {"still being written",
         [] {
             const int fd = open("pages/page.vek", O_WRONLY | O_TRUNC);
             (void)!write(fd, "$half", 5);
             (void)!fsync(fd);
             EXPECT_FALSE(takeFileChanges()) << "a half-written file is no version";
             close(fd);
         },
         true},
        {"another file in its folder", [] { writeFile("pages/other.vek", "$changed\n"); }, false},
        {"another file made and removed",
         [] {
             writeFile("pages/.page.vek.swp", "x");
             fs::remove("pages/.page.vek.swp");
         },
         false},
        {"only read", [] { (void)readFile("pages/page.vek"); }, false},
        {"renamed over",
         [] {
             writeFile("pages/page.vek.new", "$third\n");
             fs::rename("pages/page.vek.new", "pages/page.vek");
         },
         true},
        {"made unreadable",
         [] { fs::permissions("pages/page.vek", fs::perms::owner_read, fs::perm_options::remove); },
         true},
        {"deleted", [] { fs::remove("pages/page.vek"); }, true},
        {"made anew", [] { writeFile("pages/page.vek", "$back\n"); }, true},
        {"renamed away", [] { fs::rename("pages/page.vek", "pages/gone.vek"); }, true},
        {"renamed back", [] { fs::rename("pages/gone.vek", "pages/page.vek"); }, true},
    };
    watchFile("pages/page.vek");
    EXPECT_FALSE(takeFileChanges());
    for (const Case& c : cases) {
        c.act();
        // The kernel has queued the events by the time the call returns.
        EXPECT_EQ(takeFileChanges(), c.seen) << c.name;
        EXPECT_FALSE(readable()) << c.name << ": all taken";
        EXPECT_FALSE(takeFileChanges()) << c.name << ": each change once";
    }
}

TEST_F(FileWatchTest, OnlyTheFileWatchedLastCounts) {
    writeFile("top.vek", "$top\n");
    struct Case {
        const char* watched;
        const char* changed;
        bool seen;
    };
    const Case cases[] = {
        {"top.vek", "top.vek", true},          // relative to the working folder
        {"pages/page.vek", "top.vek", false},  // the folder before is no longer watched
        {"pages/page.vek", "pages/page.vek", true},
        {"pages/other.vek", "pages/page.vek", false},  // the same folder, another name
        {"pages/other.vek", "pages/other.vek", true},
        {"", "pages/other.vek", false},
        {"missing/page.vek", "pages/other.vek", false},
        {"pages/", "pages/page.vek", false},  // a folder is no page file
    };
    for (const Case& c : cases) {
        watchFile(c.watched);
        writeFile(c.changed, "$changed\n");
        EXPECT_EQ(takeFileChanges(), c.seen) << c.watched << " / " << c.changed;
    }
    watchFile(work.file("pages/page.vek"));  // an absolute path
    writeFile("pages/page.vek", "$again\n");
    EXPECT_TRUE(takeFileChanges());
}

// A file rewritten all the time piles up no more than one read's worth.
TEST_F(FileWatchTest, ManyChangesAreTakenAtOnce) {
    watchFile("pages/page.vek");
    for (int n = 0; n < 1000; ++n) writeFile("pages/page.vek", "$" + std::to_string(n) + "\n");
    EXPECT_TRUE(takeFileChanges());
    EXPECT_FALSE(readable());
    EXPECT_FALSE(takeFileChanges());
}

}  // namespace

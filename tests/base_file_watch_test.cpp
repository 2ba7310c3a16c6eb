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
#include <vector>

#include "base/file_watch.h"
#include "tests/test_files.h"
#include "tests/work_dir.h"

namespace fs = std::filesystem;

namespace {

// Each test starts with a pages folder holding page.vek and other.vek, and with whatever that
// setup queued already taken, so a test's first takeFileChanges sees only what the test itself
// did.
class FileWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory("pages");
        writeFile("pages/page.vek", "$first\n");
        writeFile("pages/other.vek", "$other\n");
        // The two writes above may already be queued if a watch is still active; taking them here
        // leaves the queue empty.
        takeFileChanges();
    }
    void TearDown() override {
        // An empty path watches nothing (see the "" case in OnlyTheFileWatchedLastCounts), and the
        // take after it empties the queue so no event reaches the next test.
        watchFile("");
        takeFileChanges();
    }
    // Whether the descriptor is readable now, without waiting.
    static bool readable() {
        // A zero timeout makes poll return at once: 1 when the descriptor has something to read, 0
        // when not, -1 on error, so only 1 counts as readable.
        pollfd ready{fileWatchDescriptor(), POLLIN, 0};
        return poll(&ready, 1, 0) == 1;
    }
    WorkDir work;
};

TEST_F(FileWatchTest, EveryWayOfSavingIsSeenAndNothingElse) {
    // readable() polls this descriptor, so it has to be valid before anything is watched.
    ASSERT_GE(fileWatchDescriptor(), 0);
    struct Case {
        const char* name;
        std::function<void()> act;
        bool seen;
    };
    // The cases run in order against one file, each from the state the one before left: "made
    // anew" relies on "deleted", and "renamed back" on "renamed away".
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
             // Opened without O_CREAT and truncated, then a partial line is written and synced, so
             // the data is already on disk when the check inside the lambda runs.
             const int fd = open("pages/page.vek", O_WRONLY | O_TRUNC);
             (void)!write(fd, "$half", 5);
             (void)!fsync(fd);
             // While the descriptor is still open, truncation plus a partial write must not be
             // reported; after close the outer check expects the change.
             EXPECT_FALSE(takeFileChanges()) << "a half-written file is no version";
             close(fd);
         },
         true},
        {"another file in its folder", [] { writeFile("pages/other.vek", "$changed\n"); }, false},
        {"another file made and removed",
         [] {
             // A swap-style file made and removed beside the page changes the folder, but the
             // watch must stay quiet because the page itself is untouched.
             writeFile("pages/.page.vek.swp", "x");
             fs::remove("pages/.page.vek.swp");
         },
         false},
        {"only read", [] { (void)readFile("pages/page.vek"); }, false},
        {"renamed over",
         [] {
             // Renaming over the page gives its name a different file; the later cases show the
             // watch keeps following the name afterwards.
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
    // Nothing has changed since the watch began, so the first take must be false.
    watchFile("pages/page.vek");
    EXPECT_FALSE(takeFileChanges());
    for (const Case& c : cases) {
        c.act();
        // The kernel has queued the events by the time the call returns.
        EXPECT_EQ(takeFileChanges(), c.seen) << c.name;
        // One take has to drain every event a step queued, however many the kernel produced for
        // it.
        EXPECT_FALSE(readable()) << c.name << ": all taken";
        // A second take straight away must be false, so a step counts once and not once per event.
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
    // The cases run in order and each watchFile replaces the watch before it: once pages/page.vek
    // is watched, a write to top.vek is no longer seen.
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
    // The same file named by an absolute path must be watched just as the relative
    // "pages/page.vek" was.
    watchFile(work.file("pages/page.vek"));  // an absolute path
    writeFile("pages/page.vek", "$again\n");
    EXPECT_TRUE(takeFileChanges());
}

// One action on the file system and whether the watch must report it.
struct Step {
    const char* name;
    std::function<void()> act;
    bool seen;
};

// Renames `from` over `to` as a tool that replaces a name at once does.
void replaceWithLink(const char* target, const char* link) {
    // The new link is made under a temporary name and renamed over the old one, so the name
    // switches target in one step and never goes missing in between.
    fs::create_symlink(target, std::string(link) + ".new");
    fs::rename(std::string(link) + ".new", link);
}

// Whatever happens to the folders and links on the way to the file is seen,
// and the way is followed to where it leads now: the file seen is always the
// one the path names at that moment.
TEST_F(FileWatchTest, TheWayToTheFileIsFollowed) {
    // A path to watch and the steps taken against it in order; each step sees the state the
    // earlier ones left.
    struct Scenario {
        const char* watched;
        std::vector<Step> steps;
    };
    // The path pointer is captured by value; the string literals passed in live for the whole
    // program, so the inner lambda can use it later.
    const auto writes = [](const char* path) { return [=] { writeFile(path, "$new\n"); }; };
    const Scenario scenarios[] = {
        {"pages/page.vek",
         {
             {"written through a second name in another folder", writes("alias.vek"), true},
             {"its folder removed", [] { fs::remove_all("pages"); }, true},
             {"its folder made again", [] { fs::create_directory("pages"); }, true},
             {"written in the new folder", writes("pages/page.vek"), true},
             {"another file in the new folder", writes("pages/other.vek"), false},
             {"folder removed, made and written at once",
              [] {
                  // All three happen before the take, so the watch has to find the new folder and
                  // the file in it within one take.
                  fs::remove_all("pages");
                  fs::create_directory("pages");
                  writeFile("pages/page.vek", "$rebuilt\n");
              },
              true},
             {"written after that", writes("pages/page.vek"), true},
             {"its folder renamed away", [] { fs::rename("pages", "old"); }, true},
             {"the renamed folder's file written", writes("old/page.vek"), false},
             {"another folder renamed in its place", [] { fs::create_directory("pages"); }, true},
             {"written there", writes("pages/page.vek"), true},
         }},
        {"deep/er/page.vek",  // a path that leads nowhere yet
         {
             {"the first folder made", [] { fs::create_directory("deep"); }, true},
             {"the second, with the file",
              [] {
                  // The folder and the file appear in the same step, so the watch has to move down
                  // a level and see the file before the take.
                  fs::create_directory("deep/er");
                  writeFile("deep/er/page.vek", "$deep\n");
              },
              true},
             {"written again", writes("deep/er/page.vek"), true},
             {"made unreadable by a folder on the way",
              [] { fs::permissions("deep/er", fs::perms::others_read, fs::perm_options::remove); },
              true},
         }},
        {"pages/made.vek",
         {
             {"made, not yet written",
              [] {
                  // A freshly created empty file must not count yet; the step's report is expected
                  // once the content is written and the descriptor closed.
                  const int fd = open("pages/made.vek", O_WRONLY | O_CREAT, 0644);
                  EXPECT_FALSE(takeFileChanges()) << "an empty new file is no version";
                  (void)!write(fd, "$made\n", 6);
                  close(fd);
              },
              true},
             {"removed", [] { fs::remove("pages/made.vek"); }, true},
             {"made again as a second name of a file, whole at once",
              [] { fs::create_hard_link("pages/page.vek", "pages/made.vek"); }, true},
         }},
        {"link.vek",  // a link to a file in another folder
         {
             {"the target saved in place", writes("pages/page.vek"), true},
             {"the target renamed over",
              [] {
                  // Replaces the link's target by rename, so the link now leads to a different
                  // file with the same name.
                  writeFile("pages/page.vek.new", "$renamed\n");
                  fs::rename("pages/page.vek.new", "pages/page.vek");
              },
              true},
             {"another file beside the target", writes("pages/other.vek"), false},
             {"the link pointed elsewhere", [] { replaceWithLink("pages/other.vek", "link.vek"); },
              true},
             {"the old target written", writes("pages/page.vek"), false},
             {"the new target written", writes("pages/other.vek"), true},
             {"the link removed", [] { fs::remove("link.vek"); }, true},
             {"a link made again", [] { fs::create_symlink("pages/page.vek", "link.vek"); }, true},
         }},
        {"folder-link/page.vek",
         {
             {"the target saved", writes("pages/page.vek"), true},
             {"the link pointed at another folder",
              [] {
                  // After this the watched path folder-link/page.vek names more/page.vek, which
                  // does not exist until the last step writes it.
                  fs::create_directory("more");
                  replaceWithLink("more", "folder-link");
              },
              true},
             {"the old folder's file written", writes("pages/page.vek"), false},
             {"the file made in the new folder", writes("more/page.vek"), true},
         }},
        {"pages/up.vek",  // a link to a file in the folder above, by ".."
         {
             {"the target written", writes("top.vek"), true},
             {"a file beside the link written", writes("pages/page.vek"), false},
         }},
        {"loop.vek",  // a loop of links leads nowhere, and ends
         {
             {"a file beside it written", writes("other.vek"), false},
             {"the loop replaced by a file",
              [] {
                  // The rename turns the loop into a regular file in one step, so the watched path
                  // finally names a file.
                  writeFile("loop.vek.new", "$file\n");
                  fs::rename("loop.vek.new", "loop.vek");
              },
              true},
         }},
    };
    // Each scenario rebuilds the same layout: pages with two files, top.vek, a hard link alias.vek
    // to pages/page.vek, a symlink link.vek to it, folder-link to pages, pages/up.vek to
    // ../top.vek, and loop.vek and loop2.vek pointing at each other.
    for (const Scenario& scenario : scenarios) {
        // Earlier scenarios rename, remove and add these folders; remove_all and remove on a name
        // that is absent do nothing and do not throw.
        fs::remove_all("pages");
        fs::remove_all("old");
        fs::remove_all("more");
        fs::remove_all("deep");
        for (const char* name : {"link.vek", "folder-link", "loop.vek", "loop2.vek", "alias.vek"})
            fs::remove(name);
        fs::create_directory("pages");
        writeFile("pages/page.vek", "$first\n");
        writeFile("pages/other.vek", "$other\n");
        writeFile("top.vek", "$top\n");
        // A hard link shares the file itself, so a write through alias.vek changes pages/page.vek;
        // that is why the first step of the first scenario is seen.
        fs::create_hard_link("pages/page.vek", "alias.vek");
        fs::create_symlink("pages/page.vek", "link.vek");
        fs::create_directory_symlink("pages", "folder-link");
        // A relative link target is resolved from the link's own folder, so ../top.vek from pages
        // names top.vek in the working folder.
        fs::create_symlink("../top.vek", "pages/up.vek");
        fs::create_symlink("loop2.vek", "loop.vek");
        fs::create_symlink("loop.vek", "loop2.vek");
        watchFile(scenario.watched);
        // Discards anything already pending, so the first step's check sees only that step.
        takeFileChanges();
        for (const Step& step : scenario.steps) {
            step.act();
            EXPECT_EQ(takeFileChanges(), step.seen) << scenario.watched << ": " << step.name;
            EXPECT_FALSE(readable()) << scenario.watched << ": " << step.name << ", all taken";
            EXPECT_FALSE(takeFileChanges()) << scenario.watched << ": " << step.name << " once";
        }
        // Ends the watch, so the next scenario's tear-down and rebuilding are not watched under
        // the old path.
        watchFile("");
    }
}

// A file rewritten all the time piles up no more than one read's worth.
TEST_F(FileWatchTest, ManyChangesAreTakenAtOnce) {
    watchFile("pages/page.vek");
    // 1000 writes in a row with no take in between, each queuing events of its own.
    for (int n = 0; n < 1000; ++n) writeFile("pages/page.vek", "$" + std::to_string(n) + "\n");
    EXPECT_TRUE(takeFileChanges());
    // After the single take nothing is left to read, so even this backlog is drained by one take.
    EXPECT_FALSE(readable());
    EXPECT_FALSE(takeFileChanges());
}

}  // namespace

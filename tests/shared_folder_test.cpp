// Several browsers in one folder: each holds a set of fetch files of its
// own, and what a killed one left is removed by a later start.
#include "app/shared_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/test_files.h"
#include "tests/work_dir.h"

namespace fs = std::filesystem;

namespace {
void writeSet(int set) {
    for (int number = 0; number <= 4; ++number) writeFile(fetchSetFile(set, number), "page");
}
bool setIsThere(int set) {
    for (int number = 0; number <= 4; ++number)
        if (!fs::exists(fetchSetFile(set, number))) return false;
    return true;
}
}  // namespace

TEST(SharedFolder, EachBrowserHoldsASetOfItsOwn) {
    WorkDir dir;
    EXPECT_EQ(fetchSetFile(0, 0), "SYS/VEKT00.VEK");
    EXPECT_EQ(fetchSetFile(0, 4), "SYS/VEKT04.VEK");
    // Every lock taken here stands for a browser running meanwhile.
    int first = -1, second = -1, third = -1;
    EXPECT_EQ(takeFetchSet(first), 0);
    EXPECT_EQ(takeFetchSet(second), 1);
    EXPECT_EQ(fetchSetFile(1, 0), "SYS/VEKT00-1.VEK");
    ::close(second);  // the second browser ends
    EXPECT_EQ(takeFetchSet(third), 1) << "a set that was let go is taken again";
    ::close(first);
    ::close(third);
}

TEST(SharedFolder, ALaterStartRemovesTheSetsOfEndedBrowsersOnly) {
    WorkDir dir;
    int first = -1, second = -1, third = -1;
    ASSERT_EQ(takeFetchSet(first), 0);
    ASSERT_EQ(takeFetchSet(second), 1);
    ASSERT_EQ(takeFetchSet(third), 2);
    for (int set : {0, 1, 2}) writeSet(set);
    ::close(third);  // killed: its files stay behind until a later start
    EXPECT_TRUE(setIsThere(2));
    removeFreeFetchSets(-1);
    EXPECT_TRUE(setIsThere(0)) << "the first browser's files always stay";
    EXPECT_TRUE(setIsThere(1)) << "a running browser's set";
    EXPECT_FALSE(fs::exists(fetchSetFile(2, 0)));
    // The set a starting browser takes holds nothing from before.
    writeSet(2);
    int fourth = -1;
    EXPECT_EQ(takeFetchSet(fourth), 2);
    EXPECT_FALSE(fs::exists(fetchSetFile(2, 3)));
    for (int fd : {first, second, fourth}) ::close(fd);
}

TEST(SharedFolder, NoSetWithoutAWritableSysFolder) {
    WorkDir dir;
    fs::remove("SYS");
    int lock = -1;
    EXPECT_EQ(takeFetchSet(lock), -1);
    EXPECT_EQ(lock, -1);
    EXPECT_FALSE(fs::exists("SYS"));
}

// A private folder whose lock nobody holds was left by a killed browser; one
// held, one being made (no "lock" yet) and anything else stay.
TEST(SharedFolder, ALaterStartRemovesThePrivateFoldersOfKilledBrowsers) {
    WorkDir tmp;
    const char* old = std::getenv("TMPDIR");
    const std::string saved = old ? old : "";
    setenv("TMPDIR", tmp.path().c_str(), 1);
    for (const char* name : {"nuva-pages-dead", "nuva-pages-live", "nuva-pages-new", "other"}) {
        fs::create_directory(name);
        writeFile(fs::path(name) / "VEKT00.VEK", "page");
    }
    writeFile("nuva-pages-dead/lock", "");
    writeFile("nuva-pages-live/lock", "");
    const int held = ::open("nuva-pages-live/lock", O_RDWR);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    removeFreePrivateFolders();
    ::close(held);
    if (old)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
    EXPECT_FALSE(fs::exists("nuva-pages-dead"));
    EXPECT_TRUE(fs::exists("nuva-pages-live/VEKT00.VEK"));
    EXPECT_TRUE(fs::exists("nuva-pages-new/VEKT00.VEK"));
    EXPECT_TRUE(fs::exists("other/VEKT00.VEK"));
}

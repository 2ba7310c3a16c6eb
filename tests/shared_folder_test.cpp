// Several browsers in one folder: each holds a set of fetch files of its
// own, and what a killed one left is removed by a later start.
#include "app/shared_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "document/fetch_files.h"
#include "tests/test_files.h"
#include "tests/work_dir.h"

namespace fs = std::filesystem;

namespace {
void writeSet(int set) {
    for (int number = 0; number <= 4; ++number)
        writeFile(fetchFileName("SYS", set, number), "page");
}
bool setIsThere(int set) {
    for (int number = 0; number <= 4; ++number)
        if (!fs::exists(fetchFileName("SYS", set, number))) return false;
    return true;
}
}  // namespace

TEST(SharedFolder, EachBrowserHoldsASetOfItsOwn) {
    WorkDir dir;
    EXPECT_EQ(fetchFileName("SYS", 0, 0), "SYS/VEKT00.VEK");
    EXPECT_EQ(fetchFileName("SYS", 0, 4), "SYS/VEKT04.VEK");
    // Every lock taken here stands for a browser running meanwhile.
    int first = -1, second = -1, third = -1;
    EXPECT_EQ(takeFetchSet(first), 0);
    EXPECT_EQ(takeFetchSet(second), 1);
    EXPECT_EQ(fetchFileName("SYS", 1, 0), "SYS/VEKT00-1.VEK");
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
    EXPECT_FALSE(fs::exists(fetchFileName("SYS", 2, 0)));
    // The set a starting browser takes holds nothing from before.
    writeSet(2);
    int fourth = -1;
    EXPECT_EQ(takeFetchSet(fourth), 2);
    EXPECT_FALSE(fs::exists(fetchFileName("SYS", 2, 3)));
    for (int fd : {first, second, fourth}) ::close(fd);
}

// A browser that ends leaves no lock file; one that opened the file before
// it went wins a lock on nothing, and the set's name is locked anew.
TEST(SharedFolder, ASetLetGoLeavesNoLockFile) {
    WorkDir dir;
    int first = -1, second = -1;
    ASSERT_EQ(takeFetchSet(first), 0);
    const int late = ::open("SYS/VEKT0.LCK", O_RDWR | O_CLOEXEC);
    ASSERT_GE(late, 0);
    releaseFetchSet(0, first);
    EXPECT_FALSE(fs::exists("SYS/VEKT0.LCK"));
    EXPECT_EQ(::flock(late, LOCK_EX | LOCK_NB), 0) << "the removed file's lock is free";
    ASSERT_EQ(takeFetchSet(first), 0);
    EXPECT_EQ(takeFetchSet(second), 1) << "the set's new lock file is held";
    releaseFetchSet(1, second);
    releaseFetchSet(0, first);
    ::close(late);
    EXPECT_TRUE(fs::is_empty("SYS"));
    // A killed browser's lock file goes with the next start's clean-up.
    ASSERT_EQ(takeFetchSet(first), 0);
    ::close(first);
    removeFreeFetchSets(-1);
    EXPECT_TRUE(fs::is_empty("SYS"));
}

// A browser whose folder was made anew under its path lets its set go
// without removing the lock file of a browser started there since.
TEST(SharedFolder, LettingGoNeverRemovesAnotherBrowsersLockFile) {
    WorkDir dir;
    int old = -1, later = -1, third = -1;
    ASSERT_EQ(takeFetchSet(old), 0);
    fs::remove("SYS/VEKT0.LCK");  // the folder rebuilt: a new SYS/ without it
    ASSERT_EQ(takeFetchSet(later), 0);
    releaseFetchSet(0, old);
    EXPECT_TRUE(fs::exists("SYS/VEKT0.LCK"));
    EXPECT_EQ(takeFetchSet(third), 1) << "set 0 is still held by the later browser";
    releaseFetchSet(1, third);
    releaseFetchSet(0, later);
}

TEST(SharedFolder, NoSetWithoutAWritableSysFolder) {
    WorkDir dir;
    fs::remove("SYS");
    int lock = -1;
    EXPECT_EQ(takeFetchSet(lock), -1);
    EXPECT_EQ(lock, -1);
    EXPECT_FALSE(fs::exists("SYS"));
}

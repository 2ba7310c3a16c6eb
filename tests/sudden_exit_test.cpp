// A browser ended by a signal removes the fetch files of its own, as one
// that exits does: a numbered set in SYS/, or its private folder in TMPDIR.
// Each case runs in a child process, which the signal ends.
#include "base/sudden_exit.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/shared_folder.h"
#include "document/fetch_files.h"
#include "tests/ended_by_signal.h"
#include "tests/test_files.h"
#include "tests/work_dir.h"

namespace fs = std::filesystem;

namespace {

// Claims the fetch files, writes each, and is ended by SIGTERM; returns
// the child's wait status.
int claimWriteAndTerminate() {
    const pid_t child = fork();
    if (child == 0) {
        exitSuddenlyOnSignals();
        claimFetchFiles();
        for (int number = 0; number <= 4; ++number) writeFile(fetchFile(number), "fetched");
        raise(SIGTERM);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

TEST(SuddenExit, ASecondBrowserEndedBySignalRemovesItsSetAndLeavesTheFirst) {
    WorkDir dir;
    int first = -1;
    ASSERT_EQ(takeFetchSet(first), 0);  // a browser running meanwhile
    writeFile("SYS/VEKT00.VEK", "the first browser's page");
    const int status = claimWriteAndTerminate();
    EXPECT_TRUE(endedBySignal(status, SIGTERM)) << status;
    for (int number = 0; number <= 4; ++number) EXPECT_FALSE(fs::exists(fetchSetFile(1, number)));
    EXPECT_EQ(readFile("SYS/VEKT00.VEK"), "the first browser's page");
    ::close(first);
}

TEST(SuddenExit, ABrowserWithoutASysFolderRemovesItsPrivateFolder) {
    WorkDir dir;
    fs::remove("SYS");
    fs::create_directory("tmp");
    const char* tmp = std::getenv("TMPDIR");
    const std::string old = tmp ? tmp : "";
    setenv("TMPDIR", (dir.path() / "tmp").c_str(), 1);
    const int status = claimWriteAndTerminate();
    tmp ? setenv("TMPDIR", old.c_str(), 1) : unsetenv("TMPDIR");
    EXPECT_TRUE(endedBySignal(status, SIGTERM)) << status;
    EXPECT_TRUE(fs::is_empty(dir.path() / "tmp"));
}

}  // namespace

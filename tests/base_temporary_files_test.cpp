// What a program keeps on disk while it runs: held by real processes here,
// some killed with SIGKILL as the out-of-memory killer does, so that a
// later clean-up must tell what a dead holder left from what a live one
// still uses.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/output_file.h"
#include "base/sudden_exit.h"
#include "base/temporary_files.h"
#include "tests/ended_by_signal.h"
#include "tests/test_files.h"
#include "tests/work_dir.h"

namespace fs = std::filesystem;

namespace {

const char kPrefix[] = ".part-";

// TMPDIR pointed at a folder of the test's own for its length.
class TemporaryFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("TMPDIR");
        hadTmp = old != nullptr;
        oldTmp = old ? old : "";
        fs::create_directory(tmp);
        setenv("TMPDIR", tmp.c_str(), 1);
    }
    void TearDown() override { hadTmp ? setenv("TMPDIR", oldTmp.c_str(), 1) : unsetenv("TMPDIR"); }

    WorkDir work;
    const fs::path tmp = work.path() / "tmp";
    std::string oldTmp;
    bool hadTmp = false;
};

// What a holder made, as its parent learns it.
struct Holder {
    pid_t pid = 0;
    std::string folder, file;
};

// A process that holds a folder, with a file and a folder in it, and a file
// named after kPrefix in the working directory, then waits to be killed.
Holder startHolder() {
    int report[2];
    if (pipe(report) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(report[0]);
        HeldPath folder, file;
        if (!holdNewFolder(folder) || holdNewFile(kPrefix, file) != 0) _exit(1);
        writeFile(folder.path + "/wgetrc", "settings");
        fs::create_directories(folder.path + "/SYS/inner");
        writeFile(folder.path + "/SYS/inner/VEKT00.VEK", "page");
        const std::string said = folder.path + "\n" + file.path + "\n";
        (void)!write(report[1], said.data(), said.size());
        close(report[1]);
        for (;;) pause();
    }
    close(report[1]);
    std::string heard;
    char buffer[512];
    for (ssize_t got; (got = read(report[0], buffer, sizeof buffer)) > 0;)
        heard.append(buffer, size_t(got));
    close(report[0]);
    const size_t line = heard.find('\n');
    if (line == std::string::npos) return {pid, "", ""};
    return {pid, heard.substr(0, line), heard.substr(line + 1, heard.size() - line - 2)};
}

void killHolder(const Holder& h) {
    kill(h.pid, SIGKILL);
    waitpid(h.pid, nullptr, 0);
}

TEST_F(TemporaryFilesTest, ACleanUpRemovesWhatDeadHoldersLeftAndNothingElse) {
    const Holder dead = startHolder(), live = startHolder();
    ASSERT_FALSE(dead.folder.empty() || live.folder.empty());
    killHolder(dead);
    // Named like ours but not made by us: the wrong length, the wrong
    // kind, a link, a name with other digits.
    const fs::path others[] = {tmp / "nuva-private-abc",
                               tmp / "nuva-private-abcdefg",
                               tmp / "nuva-private-plain",
                               tmp / "nuva-private-linked",
                               tmp / "other",
                               fs::path(".part-1234567g"),
                               fs::path(".part-dir12345")};
    fs::create_directory(others[0]);
    fs::create_directory(others[1]);
    writeFile(others[2], "a file, not a folder");
    fs::create_directory_symlink(others[0], others[3]);
    fs::create_directory(others[4]);
    writeFile(others[5], "x");
    fs::create_directory(others[6]);

    removeUnheld(kPrefix);

    EXPECT_FALSE(fs::exists(dead.folder)) << "the killed holder's folder stayed";
    EXPECT_FALSE(fs::exists(dead.file)) << "the killed holder's file stayed";
    EXPECT_EQ(readFile(live.folder + "/SYS/inner/VEKT00.VEK"), "page") << "a live folder went";
    EXPECT_TRUE(fs::exists(live.file)) << "a live file went";
    for (const fs::path& other : others)
        EXPECT_TRUE(fs::symlink_status(other).type() != fs::file_type::not_found) << other;
    killHolder(live);
}

TEST_F(TemporaryFilesTest, ASuddenExitRemovesWhatIsHeldButNotWhatWasLetGo) {
    const std::string kept = work.file("kept");
    const pid_t child = fork();
    if (child == 0) {
        exitSuddenlyOnSignals();
        HeldPath folder, part, renamed;
        if (!holdNewFolder(folder) || holdNewFile(kPrefix, part) != 0 ||
            holdNewFile(kPrefix, renamed) != 0)
            _exit(1);
        fs::create_directories(folder.path + "/SYS");
        writeFile(folder.path + "/SYS/VEKT00.VEK", "page");
        // A download given its own name is the reader's from then on.
        if (rename(renamed.path.c_str(), kept.c_str()) != 0) _exit(2);
        letGo(renamed, false);
        raise(SIGTERM);
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(endedBySignal(status, SIGTERM)) << status;
    EXPECT_TRUE(fs::is_empty(tmp));
    EXPECT_TRUE(fs::exists(kept));
    for (const auto& entry : fs::directory_iterator("."))
        EXPECT_NE(entry.path().filename().string().rfind(kPrefix, 0), 0u) << entry.path();
}

// A picture half written when a signal comes: neither the target nor the
// temporary file beside it stays.
TEST_F(TemporaryFilesTest, ASignalWhileAnOutputFileIsWrittenLeavesNoPartOfIt) {
    const pid_t child = fork();
    if (child == 0) {
        exitSuddenlyOnSignals();
        std::string error;
        writeOutputFile(
            "out.png",
            [](int fd, std::string&) {
                (void)!write(fd, "half", 4);
                raise(SIGTERM);
                return true;
            },
            error);
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(endedBySignal(status, SIGTERM)) << status;
    for (const auto& entry : fs::directory_iterator("."))
        EXPECT_NE(entry.path().filename().string().rfind("out.png", 0), 0u) << entry.path();
}

// Threads that make and let go of folders and files without end, as
// transfers and downloads do, are stopped by SIGTERM at many moments: none
// may fall between a thing's making and its registering, and none may make
// one while the exit removes the rest.
TEST_F(TemporaryFilesTest, ASignalAtAnyMomentLeavesNothingThatThreadsMade) {
    for (int round = 0; round < 40; ++round) {
        int started[2];
        ASSERT_EQ(pipe(started), 0);
        const pid_t child = fork();
        if (child == 0) {
            exitSuddenlyOnSignals();
            for (int t = 0; t < 3; ++t)
                std::thread([] {
                    for (;;) {
                        HeldPath folder, file;
                        holdNewFolder(folder);
                        holdNewFile(kPrefix, file);
                        letGo(file, true);
                        letGo(folder, true);
                    }
                }).detach();
            (void)!write(started[1], "x", 1);
            for (;;) pause();
        }
        close(started[1]);
        char byte;
        ASSERT_EQ(read(started[0], &byte, 1), 1);
        close(started[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(250 * (round % 8)));
        kill(child, SIGTERM);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(endedBySignal(status, SIGTERM)) << status;
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(tmp))
            left.push_back(entry.path().filename().string());
        for (const auto& entry : fs::directory_iterator("."))
            if (entry.path().filename().string().rfind(kPrefix, 0) == 0)
                left.push_back(entry.path().filename().string());
        ASSERT_TRUE(left.empty()) << "round " << round << ": " << left.front();
    }
}

// A writer killed outright leaves its temporary copy beside the target; the
// next writer of that target removes it, but not the copy a live writer
// holds.
TEST_F(TemporaryFilesTest, TheNextWriterRemovesWhatAKilledOneLeftBesideTheTarget) {
    // A writer that stops for good once its copy holds a few bytes.
    const auto startWriter = [] {
        int report[2];
        if (pipe(report) != 0) return pid_t(-1);
        const pid_t pid = fork();
        if (pid == 0) {
            std::string error;
            writeOutputFile(
                "out.png",
                [&report](int fd, std::string&) {
                    (void)!write(fd, "half", 4);
                    (void)!write(report[1], "x", 1);
                    for (;;) pause();
                    return true;
                },
                error);
            _exit(1);
        }
        close(report[1]);
        char byte;
        const bool writing = read(report[0], &byte, 1) == 1;
        close(report[0]);
        return writing ? pid : pid_t(-1);
    };
    const auto copies = [] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator("."))
            if (entry.path().filename().string().rfind("out.png.", 0) == 0)
                names.push_back(entry.path().filename().string());
        return names;
    };
    const pid_t live = startWriter();
    const std::vector<std::string> liveCopy = copies();
    const pid_t killed = startWriter();
    if (killed > 0) kill(killed, SIGKILL), waitpid(killed, nullptr, 0);
    const size_t left = copies().size();
    std::string error;
    const bool written = writeOutputFile(
        "out.png", [](int fd, std::string&) { return write(fd, "whole", 5) == 5; }, error);
    const std::vector<std::string> after = copies();
    if (live > 0) kill(live, SIGKILL), waitpid(live, nullptr, 0);

    ASSERT_TRUE(live > 0 && killed > 0);
    ASSERT_EQ(left, 2u) << "the kill left no copy: nothing to test";
    EXPECT_TRUE(written) << error;
    EXPECT_EQ(readFile("out.png"), "whole");
    EXPECT_EQ(after, liveCopy) << "the killed writer's copy stayed, or the live one's went";
}

TEST_F(TemporaryFilesTest, ThePrivateFolderGoesWhenTheProgramEnds) {
    const pid_t child = fork();
    if (child == 0) {
        const std::string folder = privateFolder();
        if (folder.empty() || privateFolder() != folder) _exit(1);
        writeFile(folder + "/problem.vek", "page");
        std::exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(fs::is_empty(tmp));
}

TEST(NewFileMode, FollowsTheUmask) {
    const struct {
        mode_t umask, mode;
    } cases[] = {{022, 0644}, {077, 0600}, {002, 0664}, {0, 0666}, {0777, 0}};
    const mode_t before = umask(022);
    for (const auto& c : cases) {
        umask(c.umask);
        EXPECT_EQ(newFileMode(), c.mode) << std::oct << c.umask;
    }
    umask(before);
}

}  // namespace

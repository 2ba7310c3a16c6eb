// The settings file under browsers that save their home at the same time:
// whoever reads it meanwhile finds one whole line, never a mix.
#include "app/settings.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>

#include "tests/test_files.h"
#include "tests/work_dir.h"

TEST(HomeSettingFile, BrowsersSavingTogetherNeverMixTheirLines) {
    WorkDir dir;
    constexpr int kBrowsers = 4, kSaves = 200;
    std::set<std::string> whole;
    // The four lines differ both in their letter and in their length. Any mix of two saves
    // therefore matches none of them.
    for (int b = 0; b < kBrowsers; ++b)
        whole.insert("http://h/" + std::string(3000 + b, char('a' + b)) + "\r\n");
    // A whole line is already present before any child starts, so the first read has something to
    // match.
    writeFile(kSettingsFile, *whole.begin());
    pid_t children[kBrowsers];
    for (int b = 0; b < kBrowsers; ++b) {
        children[b] = fork();
        ASSERT_GE(children[b], 0);
        // In each child, any save that returns a non-empty string counts as a failure and gives
        // exit status 1. _exit skips the at-exit handlers and stdio buffers copied from the
        // parent.
        if (children[b] == 0) {
            const std::string location = "http://h/" + std::string(3000 + b, char('a' + b));
            int failures = 0;
            for (int i = 0; i < kSaves; ++i) failures += !saveHomeSetting(location).empty();
            _exit(failures == 0 ? 0 : 1);
        }
    }
    int reads = 0, running = kBrowsers;
    int status[kBrowsers] = {};
    bool ended[kBrowsers] = {};
    // The parent reads the file as long as any child runs. Each read must be exactly one whole
    // line. Children are reaped without waiting while any still run.
    while (running > 0) {
        const std::string seen = readFile(kSettingsFile);
        EXPECT_EQ(whole.count(seen), 1u) << "a read found " << seen.size() << " bytes";
        ++reads;
        for (int b = 0; b < kBrowsers; ++b)
            if (!ended[b] && waitpid(children[b], &status[b], running > 0 ? WNOHANG : 0) > 0) {
                ended[b] = true;
                --running;
            }
        // Reading stops at the first failed check; the children are still waited for below.
        if (HasFailure()) break;
    }
    for (int b = 0; b < kBrowsers; ++b) {
        if (!ended[b]) waitpid(children[b], &status[b], 0);
        EXPECT_TRUE(WIFEXITED(status[b]) && WEXITSTATUS(status[b]) == 0) << "every save succeeds";
    }
    EXPECT_GT(reads, 1);
    EXPECT_EQ(whole.count(readFile(kSettingsFile)), 1u);
    // Only VEK.INI may remain in SYS; any other name is a temporary file that a save left behind.
    for (const auto& entry : std::filesystem::directory_iterator("SYS"))
        EXPECT_EQ(entry.path().filename(), "VEK.INI") << "a temporary file was left";
}

// The user folder an installed nuva runs in: made and stocked on first start,
// the user's settings and files kept afterwards, assets replaced only by a
// newer version's, and a clear refusal when it cannot be used.
#include "app/user_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/small_disk.h"
#include "tests/test_files.h"
#include "tests/work_dir.h"

namespace fs = std::filesystem;

namespace {
void put(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    writeFile(path, text);
}

// An installed share/nuva/ of the given version whose files all say `tag`.
void installAssets(const fs::path& assets, const std::string& version, const std::string& tag) {
    put(assets / "SYS/VERSION", version + "\r\n");
    for (const char* name : {"SYS/FONT.DAT", "SYS/home.f5i", "welcome.vek", "demo/text.vek"})
        put(assets / name, tag + " " + name);
}

// Whether the folder is ready, with what is wrong in `error` when it is not.
bool prepared(const std::string& assets, const std::string& folder, std::string& error) {
    const FolderProblem problem = prepareUserFolder(assets, folder);
    error = problem.what.empty() ? "" : describeProblem(problem);
    return problem.what.empty();
}

class UserFolder : public ::testing::Test {
protected:
    WorkDir dir{WorkDir::Stay};
    fs::path assets = dir.path() / "usr/share/nuva";
    fs::path folder = dir.path() / "home/.local/share/nuva";
    std::string error;
};

TEST_F(UserFolder, FirstStartCopiesTheAssetsAndNamesTheWelcomePage) {
    installAssets(assets, "3.0", "new");
    ASSERT_TRUE(prepared(assets.string(), folder.string(), error)) << error;
    for (const char* name :
         {"SYS/VERSION", "SYS/FONT.DAT", "SYS/home.f5i", "welcome.vek", "demo/text.vek"})
        EXPECT_EQ(readFile(folder / name), readFile(assets / name)) << name;
    EXPECT_EQ(readFile(folder / "SYS/VEK.INI"), std::string(kWelcomePage) + "\r\n");
    EXPECT_FALSE(fs::exists(assets / "SYS/VEK.INI")) << "the installed tree must stay as installed";
}

TEST_F(UserFolder, LaterStartsKeepWhatTheUserHas) {
    installAssets(assets, "3.0", "new");
    ASSERT_TRUE(prepared(assets.string(), folder.string(), error)) << error;
    put(folder / "SYS/VEK.INI", "mine.vek\r\n");
    put(folder / "welcome.vek", "edited");
    put(folder / "notes.txt", "a download");
    ASSERT_TRUE(prepared(assets.string(), folder.string(), error)) << error;
    EXPECT_EQ(readFile(folder / "SYS/VEK.INI"), "mine.vek\r\n");
    EXPECT_EQ(readFile(folder / "welcome.vek"), "edited");
    EXPECT_EQ(readFile(folder / "notes.txt"), "a download");
}

TEST_F(UserFolder, OnlyNewerAssetsReplaceOlderOnesAndNeverTheSettings) {
    const struct {
        const char* installed;
        const char* had;  // "" for a folder without a version stamp
        bool replaced;
    } cases[] = {
        {"3.1", "3.0", true},  {"3.10", "3.9", true},  {"3.0.1", "3.0", true},
        {"3.0", "", true},     {"3.0", "3.0", false},  {"3", "3.0", false},
        {"2.9", "3.0", false}, {"3.0", "3.0x", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.installed) + " over " + c.had);
        fs::remove_all(dir.path() / "usr");
        fs::remove_all(dir.path() / "home");
        installAssets(assets, c.installed, "new");
        put(folder / "SYS/FONT.DAT", "old");
        put(folder / "SYS/VEK.INI", "mine.vek\r\n");
        if (*c.had) put(folder / "SYS/VERSION", std::string(c.had) + "\r\n");
        ASSERT_TRUE(prepared(assets.string(), folder.string(), error)) << error;
        EXPECT_EQ(readFile(folder / "SYS/FONT.DAT"), c.replaced ? "new SYS/FONT.DAT" : "old");
        EXPECT_EQ(fs::exists(folder / "demo/text.vek"), c.replaced);
        EXPECT_EQ(readFile(folder / "SYS/VEK.INI"), "mine.vek\r\n");
    }
}

TEST_F(UserFolder, AnUpgradeCutShortIsMadeAgainNextTime) {
    installAssets(assets, "3.0", "old");
    ASSERT_TRUE(prepared(assets.string(), folder.string(), error)) << error;
    installAssets(assets, "3.1", "new");
    // Something of the user's own stands where a page would be copied.
    fs::remove(folder / "welcome.vek");
    fs::create_directory(folder / "welcome.vek");
    EXPECT_FALSE(prepared(assets.string(), folder.string(), error));
    EXPECT_NE(error.find("welcome.vek"), std::string::npos) << error;
    EXPECT_EQ(readFile(folder / "SYS/VERSION"), "3.0\r\n");
    fs::remove(folder / "welcome.vek");
    ASSERT_TRUE(prepared(assets.string(), folder.string(), error)) << error;
    EXPECT_EQ(readFile(folder / "welcome.vek"), "new welcome.vek");
    EXPECT_EQ(readFile(folder / "SYS/VERSION"), "3.1\r\n");
}

TEST_F(UserFolder, ATreeInstalledIntoTheUserFolderIsUsedInPlace) {
    installAssets(assets, "3.0", "new");
    ASSERT_TRUE(prepared(assets.string(), assets.string(), error)) << error;
    EXPECT_EQ(readFile(assets / "SYS/VEK.INI"), std::string(kWelcomePage) + "\r\n");
    for (const auto& entry : fs::recursive_directory_iterator(assets))
        EXPECT_EQ(entry.path().string().find(".new"), std::string::npos) << entry.path();
}

TEST_F(UserFolder, SaysWhyWhenItCannotBeUsed) {
    // No installed assets and no folder from an earlier start.
    EXPECT_FALSE(prepared(assets.string(), folder.string(), error));
    EXPECT_NE(error.find(assets.string()), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(folder));
    // A file stands where the folder would be made.
    installAssets(assets, "3.0", "new");
    put(dir.path() / "home/.local/share", "a file");
    EXPECT_FALSE(prepared(assets.string(), folder.string(), error));
    EXPECT_NE(error.find(folder.string()), std::string::npos) << error;
}

TEST_F(UserFolder, AnEarlierFolderServesWhenTheAssetsAreGone) {
    installAssets(assets, "3.0", "new");
    ASSERT_TRUE(prepared(assets.string(), folder.string(), error)) << error;
    fs::remove_all(dir.path() / "usr");
    EXPECT_TRUE(prepared(assets.string(), folder.string(), error)) << error;
    EXPECT_TRUE(prepared("", folder.string(), error)) << error;
    EXPECT_EQ(readFile(folder / "SYS/FONT.DAT"), "new SYS/FONT.DAT");
}

// Sets or clears an environment variable for one test and restores it.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        if (had_) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    std::string old_;
};

TEST(UserFolderPath, FollowsXdgDataHomeThenHome) {
    const struct {
        const char* data;
        const char* home;
        const char* expected;
    } cases[] = {
        {"/data", "/home/u", "/data/nuva"},
        {nullptr, "/home/u", "/home/u/.local/share/nuva"},
        {"", "/home/u", "/home/u/.local/share/nuva"},
        {"relative/data", "/home/u", "/home/u/.local/share/nuva"},
        {nullptr, nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.data ? c.data : "(unset)") + ", " +
                     (c.home ? c.home : "(unset)"));
        ScopedEnv data("XDG_DATA_HOME", c.data), home("HOME", c.home);
        EXPECT_EQ(userFolderPath(), c.expected);
    }
}
}  // namespace

// What a full disk, a broken copy or an empty location left as settings:
// nothing, an empty or unreadable file, a file naming an empty home (which
// would open a blank page at every start) are written again; what the user
// set is kept; a folder there is the user's to move, and said so.
TEST_F(UserFolder, SettingsFileIsRepairedOnlyWhenItHoldsNoHome) {
    const std::string welcome = std::string(kWelcomePage) + "\r\n";
    const struct {
        const char* name;
        void (*make)(const fs::path& settings);
        const char* after;  // nullptr: a problem is reported
    } cases[] = {
        {"missing", [](const fs::path&) {}, "welcome"},
        {"empty", [](const fs::path& s) { writeFile(s, ""); }, "welcome"},
        {"unreadable: a link to nothing",
         [](const fs::path& s) { fs::create_symlink("nowhere/VEK.INI", s); }, "welcome"},
        {"an empty home", [](const fs::path& s) { writeFile(s, "\r\n"); }, "welcome"},
        {"an empty first field", [](const fs::path& s) { writeFile(s, ",mine.vek\r\n"); },
         "welcome"},
        {"an empty quoted home", [](const fs::path& s) { writeFile(s, "\"\"\r\n"); }, "welcome"},
        {"a home on the second line only",
         [](const fs::path& s) { writeFile(s, "\r\nmine.vek\r\n"); }, "welcome"},
        {"a home after blanks", [](const fs::path& s) { writeFile(s, "  mine.vek\r\n"); },
         "  mine.vek\r\n"},
        {"the user's home", [](const fs::path& s) { writeFile(s, "mine.vek\r\n"); },
         "mine.vek\r\n"},
        {"a folder", [](const fs::path& s) { fs::create_directory(s); }, nullptr},
    };
    installAssets(assets, "3.0", "new");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder);
        ASSERT_TRUE(prepared(assets.string(), folder.string(), error)) << error;
        const fs::path settings = folder / "SYS/VEK.INI";
        fs::remove(settings);
        c.make(settings);
        const FolderProblem problem = prepareUserFolder(assets.string(), folder.string());
        if (c.after == nullptr) {
            EXPECT_NE(problem.what.find("VEK.INI is a folder"), std::string::npos) << problem.what;
            EXPECT_EQ(problem.where, settings.string());
            EXPECT_TRUE(problem.canEnter) << "the rest of the folder still serves";
            EXPECT_TRUE(fs::is_directory(settings));
        } else {
            EXPECT_EQ(problem.what, "");
            EXPECT_EQ(readFile(settings), std::string(c.after) == "welcome" ? welcome : c.after);
        }
    }
}

// A SYS that is a link, to nothing or to a folder elsewhere, is reported and
// never made, filled or written through.
TEST_F(UserFolder, NeverWritesThroughASysLink) {
    installAssets(assets, "3.0", "new");
    const fs::path elsewhere = dir.path() / "elsewhere";
    for (bool targetExists : {false, true}) {
        SCOPED_TRACE(targetExists ? "link to a folder" : "link to nothing");
        fs::remove_all(folder);
        fs::remove_all(elsewhere);
        fs::create_directories(folder);
        if (targetExists) fs::create_directories(elsewhere / "SYS");
        fs::create_symlink(elsewhere / "SYS", folder / "SYS");
        const FolderProblem problem = prepareUserFolder(assets.string(), folder.string());
        EXPECT_NE(problem.what.find("link to " + (elsewhere / "SYS").string()), std::string::npos)
            << problem.what;
        EXPECT_EQ(problem.where, (folder / "SYS").string());
        EXPECT_FALSE(problem.canEnter);
        EXPECT_EQ(fs::exists(elsewhere), targetExists);
        if (targetExists) {
            EXPECT_TRUE(fs::is_empty(elsewhere / "SYS"));
        }
        EXPECT_FALSE(fs::exists(folder / "welcome.vek"));
    }
}

// A folder that cannot be made is put down to the nearest folder above it
// that stands, which is the one to make writable: never to a folder that
// is not there.
TEST_F(UserFolder, AnUnwritableFolderIsTheNearestThatStands) {
    installAssets(assets, "3.0", "new");
    const fs::path disk = dir.path() / "disk";
    fs::create_directories(disk);
    SmallDisk small(disk.string(), "64k");
    if (!small.mounted()) GTEST_SKIP() << "cannot mount a 64 KiB tmpfs (" << small.why() << ")";
    fs::create_directories(disk / "share");
    ASSERT_TRUE(small.makeReadOnly());
    const struct {
        const char* folder;  // under the read-only disk
        const char* named;   // the folder the reader is told to make writable
    } cases[] = {
        {"nuva", ""},
        {"share/nuva", "share"},
        {".local/share/nuva", ""},
        {"a/b/c/nuva", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const FolderProblem problem =
            prepareUserFolder(assets.string(), (disk / c.folder).string());
        const std::string named = *c.named ? (disk / c.named).string() : disk.string();
        EXPECT_EQ(problem.todo.rfind("Make " + named + " writable", 0), 0u) << problem.todo;
    }
}

// The first start on a disk that fills up at any point of the copy: every
// file in the folder is whole (the installed one, or the settings naming
// the welcome page) or not there, the problem names the disk, and once
// there is room the next start completes the folder.
TEST_F(UserFolder, AFullDiskLeavesOnlyWholeFilesAndTheNextStartCompletes) {
    installAssets(assets, "3.0", "new");
    // Small enough that copying it again over an earlier copy fits too.
    writeFile(assets / "SYS/FONT.DAT", std::string(12000, '7'));
    const fs::path disk = dir.path() / "disk";
    fs::create_directories(disk);
    SmallDisk small(disk.string(), "64k");
    if (!small.mounted()) GTEST_SKIP() << "cannot mount a 64 KiB tmpfs (" << small.why() << ")";
    const fs::path filler = disk / "filler", own = disk / "nuva";
    bool sawFull = false;
    for (int freePages = 0; freePages <= 16; ++freePages) {
        SCOPED_TRACE(std::to_string(freePages) + " free pages");
        fs::remove_all(own);
        fs::remove(filler);
        writeFile(filler, std::string((16 - freePages) * 4096, 'f'));
        const FolderProblem problem = prepareUserFolder(assets.string(), own.string());
        if (!problem.what.empty()) {
            sawFull = true;
            EXPECT_NE(problem.todo.find("Free some space"), std::string::npos) << problem.todo;
        }
        for (const auto& entry : fs::recursive_directory_iterator(own)) {
            if (!entry.is_regular_file()) continue;
            const fs::path relative = entry.path().lexically_relative(own);
            if (relative == "SYS/VEK.INI")
                EXPECT_EQ(readFile(entry.path()), std::string(kWelcomePage) + "\r\n");
            else
                EXPECT_EQ(readFile(entry.path()), readFile(assets / relative)) << relative;
        }
        fs::remove(filler);
        const FolderProblem later = prepareUserFolder(assets.string(), own.string());
        EXPECT_EQ(later.what, "");
        EXPECT_EQ(readFile(own / "SYS/VEK.INI"), std::string(kWelcomePage) + "\r\n");
        EXPECT_EQ(readFile(own / "SYS/FONT.DAT"), readFile(assets / "SYS/FONT.DAT"));
        EXPECT_EQ(readFile(own / "SYS/VERSION"), "3.0\r\n");
    }
    EXPECT_TRUE(sawFull) << "the disk never filled up: the test shows nothing";
}

// What a path names, and a working directory held for a scope: the
// checker looks for link targets with the one and checks every page from
// its private folder with the other.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/folders.h"
#include "tests/work_dir.h"

namespace fs = std::filesystem;

// The links point at absolute paths inside the folder; "dangling" points at a name that never
// exists, so it is no file, and neither is a link to a folder.
TEST(IsFile, OnlyARegularFileOrALinkToOne) {
    WorkDir dir(WorkDir::Stay);
    std::ofstream(dir.file("page.vek")) << "$x\n";
    fs::create_directory(dir.path() / "folder");
    fs::create_symlink(dir.file("page.vek"), dir.path() / "to-page");
    fs::create_symlink(dir.path() / "folder", dir.path() / "to-folder");
    fs::create_symlink(dir.path() / "gone", dir.path() / "dangling");
    const struct {
        const char* name;
        bool file;
    } cases[] = {
        {"page.vek", true},   {"to-page", true},   {"folder", false},
        {"to-folder", false}, {"dangling", false}, {"missing", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isFile(dir.file(c.name)), c.file) << c.name;
    // An empty path names nothing, so it is no file.
    EXPECT_FALSE(isFile(""));
}

TEST(EnteredDirectory, EntersForTheScopeAndComesBack) {
    WorkDir dir(WorkDir::Stay);
    fs::create_directory(dir.path() / "inside");
    const fs::path before = fs::current_path();
    {
        EnteredDirectory entered;
        std::string error;
        // enter reports failure by returning false and filling error; here it must succeed and
        // move the working directory.
        ASSERT_TRUE(entered.enter(dir.file("inside"), error)) << error;
        EXPECT_EQ(fs::current_path(), dir.path() / "inside");
    }
    // Leaving the scope destroys entered, which must bring the working directory back to where it
    // was before enter.
    EXPECT_EQ(fs::current_path(), before);
}

TEST(EnteredDirectory, AFolderThatCannotBeEnteredSaysWhyAndStaysPut) {
    WorkDir dir(WorkDir::Stay);
    std::ofstream(dir.file("file")) << "x";
    const fs::path before = fs::current_path();
    for (const std::string name : {"missing", "file"}) {
        {
            EnteredDirectory entered;
            std::string error;
            EXPECT_FALSE(entered.enter(dir.file(name), error)) << name;
            // rfind at position 0 checks that the message begins with "cannot use <path>: "; the
            // reason after the colon is not fixed here.
            EXPECT_EQ(error.rfind("cannot use " + dir.file(name) + ": ", 0), 0u) << error;
            EXPECT_EQ(fs::current_path(), before);
        }
        // Destroying an EnteredDirectory whose enter failed must not move the working directory
        // either.
        EXPECT_EQ(fs::current_path(), before) << name;
    }
}

// nuva's command line and where a page named on it is read from.
#include "app/start_location.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "work_dir.h"

namespace {

namespace fs = std::filesystem;

// Prepends "nuva" as the program name and builds a null-terminated argv whose pointers point into
// `args`'s own strings. `args` is taken by value and is not changed after the pointers are taken,
// so they stay valid through the call. `&a[0]` is writable even for "", so an empty argument
// reaches the parser as an empty C string. argc counts the arguments but not the closing nullptr.
StartRequest read(std::vector<std::string> args) {
    args.insert(args.begin(), "nuva");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    return readCommandLine(int(args.size()), argv.data());
}

TEST(StartCommandLine, TakesTheLargeWindowAndOnePage) {
    struct Case {
        std::vector<std::string> args;
        bool version, large;
        std::string location;
    };
    const std::vector<Case> cases = {
        {{}, false, false, ""},
        {{"-ver"}, true, false, ""},
        {{"-VeR"}, true, false, ""},
        {{"-ver", "page.vek"}, false, false, "page.vek"},
        {{"-S"}, false, true, ""},
        {{"-s", "page.vek"}, false, true, "page.vek"},
        {{"page.vek", "-S"}, false, false, "page.vek"},  // after the page: ignored
        {{"a.vek", "b.vek"}, false, false, "a.vek"},
        {{"-x", "a.vek"}, false, false, "a.vek"},  // an unknown option: ignored
        {{"", "a.vek"}, false, false, "a.vek"},
        {{"-"}, false, false, "-"},  // "-" alone is a name
        {{"http://host/p.vek"}, false, false, "http://host/p.vek"},
        {{"file:///site/my%20page.vek"}, false, false, "/site/my page.vek"},
    };
    for (const Case& c : cases) {
        const StartRequest r = read(c.args);
        // The trace names only the first argument, or "(none)" for an empty command line.
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
        EXPECT_EQ(r.version, c.version);
        EXPECT_EQ(r.large, c.large);
        EXPECT_EQ(r.location, c.location);
    }
}

TEST(StartCommandLine, FileUrisFromTheDesktopAreLocalPaths) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"file:///home/a/site/index.vek", "/home/a/site/index.vek"},
        {"file://localhost/home/a/x.vek", "/home/a/x.vek"},
        {"file:///a%2Fb/%C3%A9%zz%4", "/a/b/\xC3\xA9%zz%4"},  // stray % stays
        {"file://otherhost/x.vek", "file://otherhost/x.vek"},
        {"FILE:///x.vek", "FILE:///x.vek"},
        {"http://h/file:///x", "http://h/file:///x"},
        {"relative.vek", "relative.vek"},
    };
    for (const auto& [given, taken] : cases) EXPECT_EQ(locationFromDesktop(given), taken) << given;
}

void write(const fs::path& path) {
    // The parent folders are created first, so a nested page like site/sub/page.vek can be written
    // in one call.
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "$page\n";
}

// A site with SYS/ at its root, a sub-folder, and a folder beside it
// without SYS/; the test runs from `start`.
TEST(StartPlace, APageRunsInItsNuvaFolderAddressedFromThere) {
    WorkDir dir(WorkDir::Stay);
    const fs::path site = dir.path() / "site", plain = dir.path() / "plain";
    fs::create_directories(site / "SYS");
    write(site / "index.vek");
    write(site / "sub" / "page.vek");
    write(plain / "loose.vek");
    // Each case changes the process's working folder, so it is saved here and restored after the
    // loop; otherwise later tests would run from inside this test's folders.
    const fs::path before = fs::current_path();
    struct Case {
        fs::path start;
        std::string location, folder, taken;
    };
    // Under a folder holding SYS/, the page is addressed from that folder, normalised
    // ("./sub/../index.vek" gives "index.vek"). Without one, the folder is empty: a name from
    // `plain` becomes absolute whether or not the file exists, a name from `site` that leads
    // outside stays relative, and a URL or "" passes through.
    const std::vector<Case> cases = {
        {site, "index.vek", site.string(), "index.vek"},
        {site, "./sub/../index.vek", site.string(), "index.vek"},
        {site / "sub", "page.vek", site.string(), "sub/page.vek"},
        {site / "sub", "../index.vek", site.string(), "index.vek"},
        {plain, (site / "sub" / "page.vek").string(), site.string(), "sub/page.vek"},
        {plain, "missing.vek", "", (plain / "missing.vek").string()},
        // Outside any NUVA folder: from where NUVA runs if it runs there.
        {site, "../plain/loose.vek", "", "../plain/loose.vek"},
        {plain, "loose.vek", "", (plain / "loose.vek").string()},
        {plain, "http://host/a.vek", "", "http://host/a.vek"},
        {plain, "", "", ""},
    };
    for (const Case& c : cases) {
        fs::current_path(c.start);
        const StartPlace place = placeOfStartPage(c.location);
        EXPECT_EQ(place.folder, c.folder) << c.start << " " << c.location;
        EXPECT_EQ(place.location, c.taken) << c.start << " " << c.location;
    }
    fs::current_path(before);
}

}  // namespace

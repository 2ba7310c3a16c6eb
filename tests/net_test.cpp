// Navigation and downloads against a fake wget on PATH that records its
// arguments exactly and writes a given page to its output document, in a
// fresh working directory of its own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "document/page_state.h"
#include "document/renderer.h"
#include "gfx/font.h"
#include "gfx/headless.h"
#include "gfx/surface.h"
#include "net/download.h"
#include "net/downloader.h"
#include "net/navigate.h"
#include "tests/work_dir.h"

namespace fs = std::filesystem;

namespace {

// One invocation of the fake wget as read back from its log: the WGETRC value it saw, or the text
// "unset" when the variable was not set, and the arguments it got.
struct WgetRun {
    std::string wgetrc;
    std::vector<std::string> arguments;  // without the program name
};

// Reads the whole file as bytes; when the file is absent the result is empty, which wgetRuns then
// reads as no runs at all.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Truncates and writes in binary, so the "\r\n" line ends of page texts reach the file unchanged.
void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

class NetTest : public ::testing::Test {
protected:
    // PATH is saved before it is changed so TearDown can put it back, and the fake wget is written
    // before its folder goes on PATH. Putting that folder first means the program's wget lookups
    // find the fake before any real one.
    void SetUp() override {
        // getenv returns null when PATH is unset, so an empty string is kept instead; the
        // concatenation below and TearDown both need a string.
        oldPath = getenv("PATH") ? getenv("PATH") : "";
        fs::create_directories(dir / "bin");
        fs::copy_file(fs::path(NUVA_SOURCE_DIR) / "SYS/FONT.DAT", dir / "SYS/FONT.DAT");
        writeFakeWget();
        // With an old PATH of "/usr/bin" this gives "<dir>/bin:/usr/bin".
        setenv("PATH", ((dir / "bin").string() + ":" + oldPath).c_str(), 1);
        useHeadless();
        openSurface(495, 430);
        clearPageState();
        loadFont();
    }
    // setenv changes the environment of the whole process, so without this the next test would
    // still find the fake wget.
    void TearDown() override {
        setenv("PATH", oldPath.c_str(), 1);
    }

    // Logs WGETRC, the argument count and the arguments, each ended by a NUL;
    // honours "--" like the real one when looking for its output document.
    void writeFakeWget() {
        // Each run appends to wget.log, with every item ended by a NUL because no shell argument
        // can contain one. The scan for an output document stops at "--", so a location after it
        // that looks like an option is never taken as the output. Only when an output document was
        // named is the served text copied there, and the script always exits 0.
        fs::path script = dir / "bin/wget";
        writeFile(script,
                  "#!/bin/sh\n"
                  "printf '%s\\0' \"${WGETRC-unset}\" \"$#\" \"$@\" >> '" + (dir / "wget.log").string() + "'\n"
                  "out=\n"
                  "for a in \"$@\"; do\n"
                  "  case \"$a\" in\n"
                  "    --) break ;;\n"
                  "    --output-document=*) out=${a#--output-document=} ;;\n"
                  "  esac\n"
                  "done\n"
                  "[ -n \"$out\" ] && cat '" + (dir / "fetched").string() + "' > \"$out\"\n"
                  "exit 0\n");
        // owner_all includes execute, which the program needs to run the script through its
        // "#!/bin/sh" line.
        fs::permissions(script, fs::perms::owner_all);
        // Starts empty, so a transfer made before any serve() leaves an empty output file.
        writeFile(dir / "fetched", "");
    }
    // Replaces the text that every later fake run copies into its output document.
    void serve(const std::string& text) { writeFile(dir / "fetched", text); }

    // The log is split at each NUL, and each run is the WGETRC item, a count, then that many
    // arguments. For example, the items "unset", "2", "-a", "b" give one run with WGETRC "unset"
    // and arguments {"-a", "b"}. Text after the last NUL is dropped by the split.
    std::vector<WgetRun> wgetRuns() {
        std::string log = readFile(dir / "wget.log");
        std::vector<std::string> items;
        for (size_t start = 0, end; (end = log.find('\0', start)) != std::string::npos; start = end + 1)
            items.push_back(log.substr(start, end - start));
        std::vector<WgetRun> runs;
        // i + 1 < size makes sure a count item follows the WGETRC item before stoul reads it.
        for (size_t i = 0; i + 1 < items.size();) {
            WgetRun run{items[i], {}};
            size_t count = std::stoul(items[i + 1]);
            i += 2;
            // The i bound stops a run short if the log ends before its count is reached.
            for (size_t k = 0; k < count && i < items.size(); ++k) run.arguments.push_back(items[i++]);
            runs.push_back(run);
        }
        return runs;
    }
    // Builds the exact argument list the program is expected to pass. "--" is added only before a
    // location that starts with '-', so argumentsFor("x", "-O PWNED") gives
    // {"--user-agent=NUVA/3", "--output-document=x", "--", "-O PWNED"}. The empty() check keeps
    // location[0] from being read on an empty location.
    std::vector<std::string> argumentsFor(const std::string& output, const std::string& location) {
        std::vector<std::string> expected = {"--user-agent=NUVA/3", "--output-document=" + output};
        if (!location.empty() && location[0] == '-') expected.push_back("--");
        expected.push_back(location);
        return expected;
    }

    // Must stay declared before dir, because members are built in declaration order and dir is
    // initialised from work.
    WorkDir work;
    const fs::path dir = work.path();
    std::string oldPath;
};

// The transfer settings are the program's own: a private file outside the
// reader's folder that bounds every transfer.
void expectPrivateSettings(const std::string& path, const fs::path& workDir) {
    ASSERT_FALSE(path.empty());
    // rfind with position 0 is a prefix test, so this fails whenever the settings file lies inside
    // the working directory.
    EXPECT_NE(path.rfind(workDir.string(), 0), 0u) << path;
    struct stat info;
    // lstat rather than stat, so a symbolic link at this path fails the regular-file check instead
    // of being followed.
    ASSERT_EQ(lstat(path.c_str(), &info), 0) << path;
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(fs::path(path).parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    const std::string settings = readFile(path);
    // Each setting must appear as a whole line anywhere in the file; any other lines are allowed.
    for (const char* line : {"tries = 1\n", "read_timeout = 10\n", "noclobber = off\n"})
        EXPECT_NE(settings.find(line), std::string::npos) << line;
}

// Local names are read from disk, so no wget run is expected. Navigating to the previous location
// swaps it with the current one, so going back twice returns to where the page started.
TEST_F(NetTest, BackSwapsWithThePreviousLocation) {
    writeFile("A", "$page A\r\n");
    writeFile("B", "$page B\r\n");
    // After clearPageState the previous location is empty, and going there leaves the location
    // empty too.
    navigate(page.previousLocation);
    EXPECT_EQ(page.location, "");
    navigate("A");
    navigate("B");
    const std::vector<std::string> expected = {"A", "B", "A", "B"};
    for (const std::string& location : expected) {
        // Before each step the page is on the other name of the pair; after it, the two have
        // changed places.
        EXPECT_EQ(page.location, location == "A" ? "B" : "A");
        navigate(page.previousLocation);
        EXPECT_EQ(page.location, location);
        EXPECT_EQ(page.addressText, location);
        EXPECT_EQ(page.previousLocation, location == "A" ? "B" : "A");
    }
    EXPECT_TRUE(wgetRuns().empty());
}

// A 60-character location, of which only the last 57 fit in the bar.
TEST_F(NetTest, AddressBarShowsTheLast57Characters) {
    std::string location = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWX";
    ASSERT_EQ(location.size(), 60u);
    // These two frame pixels are set before navigating and must survive, which shows the bar is
    // drawn only between x 2 and 349.
    setPixel(1, 424, 5);    // the frame left and right of the bar stays
    setPixel(350, 424, 5);
    navigate(location);
    auto bar = [] {
        std::vector<int> pixels;
        for (int y = 419; y <= 430; ++y)
            for (int x = 0; x <= 351; ++x) pixels.push_back(surfacePixel(x, y));
        return pixels;
    };
    std::vector<int> shown = bar();
    // Repaints the bar interior with colour 7, draws the given text where the bar's text goes, and
    // takes the same snapshot. It must be called after shown is taken, because it overwrites the
    // bar.
    auto reference = [&](const std::string& text) {
        fillRectangle(2, 421, 349, 428, 7);
        drawText(text, 0, 3, 421, 1);
        return bar();
    };
    EXPECT_EQ(surfacePixel(1, 424), 5);
    EXPECT_EQ(surfacePixel(350, 424), 5);
    // The lower right corner of the interior keeps the background colour 7.
    EXPECT_EQ(surfacePixel(349, 428), 7);
    // substr(3) is the last 57 characters, so the shown text must match these and differ from the
    // first 57.
    EXPECT_EQ(shown, reference(location.substr(3)));
    EXPECT_NE(shown, reference(location.substr(0, 57)));
}

struct SchemeCase {
    std::string location;
    bool remote;
};

// Makes gtest print the location in test names and failure messages.
void PrintTo(const SchemeCase& c, std::ostream* os) { *os << c.location; }

class NavigateSchemeTest : public NetTest, public ::testing::WithParamInterface<SchemeCase> {};

TEST_P(NavigateSchemeTest, OnlyLowerCaseHttpIsFetched) {
    const std::string location = GetParam().location;
    serve("_fetched>from-wget\r\n");
    if (!GetParam().remote) {
        fs::create_directories(fs::path(location).parent_path());
        writeFile(location, "_local>from-disk\r\n");
    }
    navigate(location);
    std::vector<WgetRun> runs = wgetRuns();
    if (GetParam().remote) {
        ASSERT_EQ(runs.size(), 1u);
        // A fetched page is written to SYS/VEKT00.VEK, and the second remote case shows that
        // spaces and quotes reach wget as one argument.
        EXPECT_EQ(runs[0].arguments, argumentsFor("SYS/VEKT00.VEK", location));
        expectPrivateSettings(runs[0].wgetrc, dir);
        EXPECT_EQ(readFile("SYS/VEKT00.VEK"), "_fetched>from-wget\r\n");
    } else {
        EXPECT_TRUE(runs.empty());
    }
    EXPECT_EQ(page.links[1].kind, Navigate);
    EXPECT_EQ(page.links[1].target, GetParam().remote ? "from-wget" : "from-disk");
}

INSTANTIATE_TEST_SUITE_P(Schemes, NavigateSchemeTest,
                         ::testing::Values(SchemeCase{"http://example.test/page", true},
                                           SchemeCase{"http://h/a b?q=\"1\"", true},
                                           SchemeCase{"HTTP://example.test/page", false},
                                           SchemeCase{"Http://example.test/page", false},
                                           SchemeCase{"https://example.test/page", false},
                                           SchemeCase{"http:/example.test/page", false}));

// The "~1000>elsewhere" line sets a refresh time, which the ASSERT_GT checks. Fields, include slot
// 2 and the scroll row are changed by hand so it can be seen that navigating to another page
// empties them.
TEST_F(NetTest, NavigationEmptiesFieldsAndCancelsTheRefresh) {
    writeFile("form", "[>act\r\n?q\r\n]\r\n~1000>elsewhere\r\n");
    writeFile("plain", "$nothing pending\r\n");
    navigate("form");
    page.fields[1][1].value = "typed";
    page.includes[2].location = "cached";
    page.scrollRow = 16;
    ASSERT_GT(page.refreshAt, 0);
    navigate("plain");
    EXPECT_EQ(page.refreshAt, 0);
    EXPECT_EQ(page.fields[1][1].value, "");
    EXPECT_EQ(page.includes[2].location, "");
    EXPECT_EQ(page.scrollRow, 0);
}

// Texts a shell would run or wget would read as options.
const std::vector<std::string> kHostile = {
    "$(touch PWNED)", "`touch PWNED`", "\"; touch PWNED; \"", "'; touch PWNED; '",
    "-O PWNED", "--output-document=PWNED", "a b\tc", "x|touch PWNED&"};

TEST_F(NetTest, HostileTextsReachWgetAsOneLiteralArgument) {
    for (const std::string& text : kHostile) {
        fs::remove("wget.log");
        runDownloader("SYS/VEKT01.VEK", text, TransferKind::Page);
        navigate("http://h/" + text);
        // Taken before the download, because once the file exists downloadName gives the next
        // numbered name instead.
        const std::string name = downloadName(text);
        downloadFile(text);
        std::vector<WgetRun> runs = wgetRuns();
        ASSERT_EQ(runs.size(), 3u) << text;
        EXPECT_EQ(runs[0].arguments, argumentsFor("SYS/VEKT01.VEK", text));
        EXPECT_EQ(runs[1].arguments, argumentsFor("SYS/VEKT00.VEK", "http://h/" + text));
        EXPECT_EQ(runs[2].arguments, argumentsFor(name, text));
    }
    // No file named PWNED in the working directory shows that none of the embedded commands ran.
    EXPECT_FALSE(fs::exists("PWNED"));
}

TEST_F(NetTest, HostileTextsInAPageStayLiteral) {
    writeFile("hostile",
              "\"$(touch PWNED)\r\n"
              "\"-O PWNED\r\n"
              "_one>http://h/`touch PWNED`\r\n"
              "^two>http://h/\"; touch PWNED; \"\r\n"
              "^three>--output-document=PWNED\r\n");
    navigate("hostile");
    ASSERT_EQ(page.links[3].kind, Download);
    // Copied because navigating to link 1 replaces page.links before links 2 and 3 are used.
    const std::vector<LinkEntry> links = {page.links[1], page.links[2], page.links[3]};
    std::vector<std::string> names;
    for (const LinkEntry& link : links) {
        names.push_back(downloadName(link.target));
        if (link.kind == Navigate) navigate(link.target);
        else downloadFile(link.target);
    }
    std::vector<WgetRun> runs = wgetRuns();
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_EQ(runs[0].arguments, argumentsFor("SYS/VEKT01.VEK", "$(touch PWNED)"));
    EXPECT_EQ(runs[1].arguments, argumentsFor("SYS/VEKT02.VEK", "-O PWNED"));
    EXPECT_EQ(runs[2].arguments, argumentsFor("SYS/VEKT00.VEK", "http://h/`touch PWNED`"));
    EXPECT_EQ(runs[3].arguments, argumentsFor("\"; touch PWNED; \"", "http://h/\"; touch PWNED; \""));
    // The output argument comes before "--", so the fake writes to a file literally named
    // "--output-document=PWNED" and not to PWNED.
    EXPECT_EQ(runs[4].arguments, argumentsFor("--output-document=PWNED", "--output-document=PWNED"));
    EXPECT_FALSE(fs::exists("PWNED"));
}

struct NameCase {
    std::string label, target;
    // Entries starting with '@' are created as links to a path that does not exist.
    std::vector<std::string> existing;  // names taken before; "@name" is a dangling link
    std::string expected;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.label; }

class DownloadNameTest : public NetTest, public ::testing::WithParamInterface<NameCase> {};

// Each case first creates the names that are already taken in the working directory, then checks
// the name chosen for the target. An empty result means there is no usable name. The cases show
// that the name is the text after the last '/', with query and fragment kept. A name that exists,
// even as a dangling link or a directory, gets the first free suffix from ".1". A name starting
// with '.', or a lone "-", gets a leading '_'.
TEST_P(DownloadNameTest, NeverNamesWhatIsThere) {
    for (const std::string& name : GetParam().existing) {
        // The link target never exists, so only the link itself takes the name.
        if (name[0] == '@') fs::create_symlink(dir / "nowhere", name.substr(1));
        else writeFile(name, "theirs");
    }
    EXPECT_EQ(downloadName(GetParam().target), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Names, DownloadNameTest,
    ::testing::Values(
        NameCase{"LastSegment", "http://h/files/a.zip", {}, "a.zip"},
        NameCase{"NoSlash", "a.zip", {}, "a.zip"},
        NameCase{"QueryKept", "http://h/get?f=1&g=2#top", {}, "get?f=1&g=2#top"},
        NameCase{"TrailingSlash", "http://h/dir/", {}, ""},
        NameCase{"Empty", "", {}, ""},
        NameCase{"Dot", "http://h/.", {}, ""},
        NameCase{"DotDot", "http://h/..", {}, ""},
        NameCase{"Nul", std::string("http://h/a\0b", 12), {}, ""},
        NameCase{"Taken", "http://h/a.zip", {"a.zip"}, "a.zip.1"},
        NameCase{"TakenTwice", "http://h/a.zip", {"a.zip", "a.zip.1"}, "a.zip.2"},
        NameCase{"FirstFreeNumber", "http://h/a.zip", {"a.zip", "a.zip.2"}, "a.zip.1"},
        NameCase{"DanglingLink", "http://h/a.zip", {"@a.zip"}, "a.zip.1"},
        NameCase{"Directory", "http://h/SYS", {}, "SYS.1"},
        NameCase{"DotFile", "http://h/.bashrc", {}, "_.bashrc"},
        NameCase{"DotFileTaken", "http://h/.bashrc", {"_.bashrc"}, "_.bashrc.1"},
        NameCase{"DotDotPrefix", "...x", {}, "_...x"},
        NameCase{"Dash", "http://h/-", {}, "_-"},
        NameCase{"DashPrefix", "http://h/-x", {}, "-x"}),
    [](const ::testing::TestParamInfo<NameCase>& p) { return p.param.label; });

TEST_F(NetTest, DownloadSavesTheTargetUnderItsName) {
    serve("zip bytes");
    downloadFile("http://h/files/a.zip");
    std::vector<WgetRun> runs = wgetRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].arguments, argumentsFor("a.zip", "http://h/files/a.zip"));
    expectPrivateSettings(runs[0].wgetrc, dir);
    EXPECT_EQ(readFile("a.zip"), "zip bytes");
}

// notes.txt is a real file, a.zip is a dangling link into "elsewhere", and b.zip links to
// notes.txt. Each download must land in a new ".1" file. notes.txt keeping "mine" shows nothing
// was written through b.zip, and the missing "elsewhere/created" shows a.zip was not followed.
TEST_F(NetTest, DownloadNeitherReplacesNorFollowsWhatIsThere) {
    fs::create_directories("elsewhere");
    writeFile("notes.txt", "mine");
    fs::create_symlink(dir / "elsewhere/created", "a.zip");
    fs::create_symlink(dir / "notes.txt", "b.zip");
    serve("theirs");
    downloadFile("http://h/notes.txt");
    downloadFile("http://h/a.zip");
    downloadFile("http://h/b.zip");
    EXPECT_EQ(readFile("notes.txt"), "mine");
    EXPECT_FALSE(fs::exists("elsewhere/created"));
    EXPECT_EQ(readFile("notes.txt.1"), "theirs");
    EXPECT_EQ(readFile("a.zip.1"), "theirs");
    EXPECT_EQ(readFile("b.zip.1"), "theirs");
}

// Link 1's kind is wiped before each attempt, so finding it as Navigate again shows the page was
// shown anew. "." has no slash and yields "." as its name, which is not usable. The empty log
// shows wget never ran for any of the three.
TEST_F(NetTest, DownloadOfNoUsableNameWritesNothingButShowsThePageAgain) {
    writeFile("here", "_link>somewhere\r\n");
    navigate("here");
    for (const char* target : {"http://h/dir/", "http://h/..", "."}) {
        page.links[1].kind = None;
        downloadFile(target);
        EXPECT_EQ(page.links[1].kind, Navigate) << target;
    }
    EXPECT_TRUE(wgetRuns().empty());
}

TEST_F(NetTest, DownloadShowsThePageAgainWhereItWas) {
    // A form at the top, then a link on layout row 31: window row 15 once
    // scrolled by 16.
    std::string text = "[>act\r\n?q\r\n]\r\n";
    // Three form lines followed by 31 lines put the link on layout row 31.
    for (int i = 0; i < 31; ++i) text += "|\r\n";
    text += "_link>somewhere\r\n";
    // Padding so the page is long enough to scroll by 16 rows.
    for (int i = 0; i < 60; ++i) text += "$more\r\n|\r\n";
    writeFile("long", text);
    navigate("long");
    page.fields[1][1].value = "typed";
    page.scrollRow = 16;
    // Renders at the new scroll position before the download, and the link kind is then wiped so a
    // second rendering can be seen.
    renderPage();
    page.links[1].kind = None;
    serve("data");
    downloadFile("http://h/f.txt");
    EXPECT_EQ(readFile("f.txt"), "data");
    EXPECT_EQ(page.scrollRow, 16);
    EXPECT_EQ(page.fields[1][1].value, "typed");
    EXPECT_EQ(page.links[1].kind, Navigate);
    // 31 − 16 = 15: the page is shown again at the same scroll position, with the typed field
    // value and the location kept.
    EXPECT_EQ(page.links[1].row, 15);
    EXPECT_EQ(page.location, "long");
}

}  // namespace

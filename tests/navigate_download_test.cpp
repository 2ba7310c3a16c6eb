// Navigation and downloads against a fake wget on PATH that records its
// arguments exactly and writes a given page to its output document, in a
// fresh working directory of its own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "actions/download_link.h"
#include "actions/navigate.h"
#include "actions/save_folder.h"
#include "document/page_state.h"
#include "document/renderer.h"
#include "gfx/font.h"
#include "gfx/surface.h"
#include "net/transfer.h"
#include "platform/headless.h"
#include "tests/fake_wget.h"
#include "tests/test_files.h"
#include "tests/test_font.h"
#include "tests/work_dir.h"

namespace fs = std::filesystem;

namespace {

using Arguments = std::vector<std::string>;

class NetTest : public ::testing::Test {
protected:
    // The fake wget serves an empty page until a test calls serve.
    void SetUp() override {
        writeTestFont();
        fakeWget.serve("");
        useHeadless();
        openSurface(495, 430);
        clearPageState();
        loadFont();
    }
    // Sets what the fake wget writes to its output document on later runs.
    void serve(const std::string& text) { fakeWget.serve(text); }
    // The runs, with the hidden file a download is written into shown as
    // PART whatever its random letters.
    std::vector<WgetRun> wgetRuns() {
        std::vector<WgetRun> runs = fakeWget.runs();
        const std::string part = "--output-document=.nuva-download-";
        // Only the second argument is rewritten, and only when it is the download prefix followed
        // by exactly 8 more characters. For example, "--output-document=.nuva-download-ab12cd34"
        // becomes "--output-document=PART".
        for (WgetRun& run : runs)
            if (run.arguments.size() > 1 && run.arguments[1].rfind(part, 0) == 0 &&
                run.arguments[1].size() == part.size() + 8)
                run.arguments[1] = "--output-document=PART";
        return runs;
    }

    // Members initialise in declaration order: work comes first, so dir is its path and fakeWget
    // is created in that directory.
    WorkDir work;
    const fs::path dir = work.path();
    FakeWget fakeWget{dir};
};

// The transfer settings are the program's own: a private file outside the
// reader's folder that bounds the transfer, gone once it has ended.
void expectPrivateSettings(const std::string& path, const std::string& seen,
                           const fs::path& workDir) {
    ASSERT_FALSE(path.empty());
    // rfind(prefix, 0) == 0 is a prefix test, so this requires the settings file to lie outside
    // the working directory.
    EXPECT_NE(path.rfind(workDir.string(), 0), 0u) << path;
    // The recorded settings begin with two mode lines, the folder's and then the file's.
    EXPECT_EQ(seen.substr(0, 8), "700\n600\n") << "the folder's mode and the file's";
    for (const char* line : {"tries = 1\n", "read_timeout = 10\n", "noclobber = off\n"})
        EXPECT_NE(seen.find(line), std::string::npos) << line;
    // Both the settings file and its folder must be gone once the transfer has ended.
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(fs::exists(fs::path(path).parent_path()));
}

// Going back means navigating to page.previousLocation, and with none yet the location stays
// empty. After A then B, each step swaps the current and previous locations, so the location
// alternates A, B, A, B and the address text follows it. Both are local files, so wget never runs.
TEST_F(NetTest, BackSwapsWithThePreviousLocation) {
    writeFile("A", "$page A\r\n");
    writeFile("B", "$page B\r\n");
    navigate(page.previousLocation);
    EXPECT_EQ(page.location, "");
    navigate("A");
    navigate("B");
    const std::vector<std::string> expected = {"A", "B", "A", "B"};
    for (const std::string& location : expected) {
        EXPECT_EQ(page.location, location == "A" ? "B" : "A");
        navigate(page.previousLocation);
        EXPECT_EQ(page.location, location);
        EXPECT_EQ(page.addressText, location);
        EXPECT_EQ(page.previousLocation, location == "A" ? "B" : "A");
    }
    EXPECT_TRUE(wgetRuns().empty());
}

// The location is 60 characters long, and the bar shows its last 57, starting at character index
// 3. Pixels at x 1 and x 350, set to 5 beforehand, must keep that value, so drawing the bar leaves
// the frame around it untouched.
TEST_F(NetTest, AddressBarShowsTheLast57Characters) {
    std::string location = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWX";
    ASSERT_EQ(location.size(), 60u);
    setPixel(1, 424, 5);  // the frame left and right of the bar stays
    setPixel(350, 424, 5);
    navigate(location);
    EXPECT_EQ(surfacePixel(1, 424), 5);
    EXPECT_EQ(surfacePixel(350, 424), 5);
    EXPECT_EQ(surfacePixel(349, 428), 7);
    // From x 3 on, the glyphs' top row one pixel below the bar's interior
    // top; the 58th cell would reach past the interior.
    EXPECT_EQ(textAt(3, 422, 0, 1, 58), location.substr(3));
}

struct SchemeCase {
    std::string location;
    bool remote;
};

// Lets gtest print a parameter as its location in messages.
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
        const Arguments expected = {"--user-agent=NUVA/3", "--output-document=SYS/VEKT00.VEK",
                                    location};
        EXPECT_EQ(runs[0].arguments, expected);
        expectPrivateSettings(runs[0].wgetrc, fakeWget.lastSettings(), dir);
        EXPECT_EQ(readFile("SYS/VEKT00.VEK"), "_fetched>from-wget\r\n");
    } else {
        EXPECT_TRUE(runs.empty());
    }
    // Link 1's target shows whether the page came from wget or from disk.
    EXPECT_EQ(page.links[1].kind, LinkKind::Navigate);
    EXPECT_EQ(page.links[1].target, GetParam().remote ? "from-wget" : "from-disk");
}

INSTANTIATE_TEST_SUITE_P(Schemes, NavigateSchemeTest,
                         ::testing::Values(SchemeCase{"http://example.test/page", true},
                                           SchemeCase{"http://h/a b?q=\"1\"", true},
                                           SchemeCase{"HTTP://example.test/page", false},
                                           SchemeCase{"Http://example.test/page", false},
                                           SchemeCase{"https://example.test/page", false},
                                           SchemeCase{"http:/example.test/page", false}));

// The form page has a field and a "~" refresh. Navigating to a page with neither must reset the
// refresh time to 0, empty the typed field and the include location, and scroll back to row 0.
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

// A text a shell would run or wget would read as options, used as a
// fragment location, in a remote page's location and as a download target,
// and the arguments wget must get for each, after the user agent.
struct HostileCase {
    std::string text;
    Arguments fragment, page, download;
};

const std::vector<HostileCase> kHostile = {
    {"$(touch PWNED)",
     {"--output-document=SYS/VEKT01.VEK", "$(touch PWNED)"},
     {"--output-document=SYS/VEKT00.VEK", "http://h/$(touch PWNED)"},
     {"--output-document=PART", "$(touch PWNED)"}},
    {"`touch PWNED`",
     {"--output-document=SYS/VEKT01.VEK", "`touch PWNED`"},
     {"--output-document=SYS/VEKT00.VEK", "http://h/`touch PWNED`"},
     {"--output-document=PART", "`touch PWNED`"}},
    {"\"; touch PWNED; \"",
     {"--output-document=SYS/VEKT01.VEK", "\"; touch PWNED; \""},
     {"--output-document=SYS/VEKT00.VEK", "http://h/\"; touch PWNED; \""},
     {"--output-document=PART", "\"; touch PWNED; \""}},
    {"'; touch PWNED; '",
     {"--output-document=SYS/VEKT01.VEK", "'; touch PWNED; '"},
     {"--output-document=SYS/VEKT00.VEK", "http://h/'; touch PWNED; '"},
     {"--output-document=PART", "'; touch PWNED; '"}},
    // A location that starts with "-" comes after "--", so it is no option.
    {"-O PWNED",
     {"--output-document=SYS/VEKT01.VEK", "--", "-O PWNED"},
     {"--output-document=SYS/VEKT00.VEK", "http://h/-O PWNED"},
     {"--output-document=PART", "--", "-O PWNED"}},
    {"--output-document=PWNED",
     {"--output-document=SYS/VEKT01.VEK", "--", "--output-document=PWNED"},
     {"--output-document=SYS/VEKT00.VEK", "http://h/--output-document=PWNED"},
     {"--output-document=PART", "--", "--output-document=PWNED"}},
    {"a b\tc",
     {"--output-document=SYS/VEKT01.VEK", "a b\tc"},
     {"--output-document=SYS/VEKT00.VEK", "http://h/a b\tc"},
     {"--output-document=PART", "a b\tc"}},
    {"x|touch PWNED&",
     {"--output-document=SYS/VEKT01.VEK", "x|touch PWNED&"},
     {"--output-document=SYS/VEKT00.VEK", "http://h/x|touch PWNED&"},
     {"--output-document=PART", "x|touch PWNED&"}},
};

// Every run begins with the user agent, so the expected lists are written without it and prepended
// here.
Arguments withAgent(Arguments arguments) {
    arguments.insert(arguments.begin(), "--user-agent=NUVA/3");
    return arguments;
}

// Each text drives three transfers, and the served page is saved under the literal text as its
// name. Since none of the texts has a slash, downloadName keeps each one whole.
TEST_F(NetTest, HostileTextsReachWgetAsOneLiteralArgument) {
    for (const HostileCase& c : kHostile) {
        fakeWget.clearRuns();
        runDownloader("SYS/VEKT01.VEK", c.text, TransferKind::Page);
        navigate("http://h/" + c.text);
        downloadFile(c.text);
        std::vector<WgetRun> runs = wgetRuns();
        ASSERT_EQ(runs.size(), 3u) << c.text;
        EXPECT_EQ(runs[0].arguments, withAgent(c.fragment));
        EXPECT_EQ(runs[1].arguments, withAgent(c.page));
        EXPECT_EQ(runs[2].arguments, withAgent(c.download));
        EXPECT_TRUE(fs::exists(c.text)) << "saved under its literal name: " << c.text;
    }
    // No run created PWNED, so none of the texts was run by a shell or read as an option.
    EXPECT_FALSE(fs::exists("PWNED"));
}

// While navigate loads the page, the two '"' lines are fetched into SYS/VEKT01.VEK and
// SYS/VEKT02.VEK, in page order. The three links that follow are then followed according to their
// kind: '_' navigates and '^' downloads.
TEST_F(NetTest, HostileTextsInAPageStayLiteral) {
    writeFile("hostile",
              "\"$(touch PWNED)\r\n"
              "\"-O PWNED\r\n"
              "_one>http://h/`touch PWNED`\r\n"
              "^two>http://h/\"; touch PWNED; \"\r\n"
              "^three>--output-document=PWNED\r\n");
    navigate("hostile");
    ASSERT_EQ(page.links[3].kind, LinkKind::Download);
    // The links are copied first, because following link 1 navigates and changes page.links.
    const std::vector<LinkEntry> links = {page.links[1], page.links[2], page.links[3]};
    for (const LinkEntry& link : links) {
        if (link.kind == LinkKind::Navigate)
            navigate(link.target);
        else
            downloadFile(link.target);
    }
    std::vector<WgetRun> runs = wgetRuns();
    // The five runs are two from loading the page, one navigation and two downloads.
    ASSERT_EQ(runs.size(), 5u);
    const std::vector<Arguments> expected = {
        {"--output-document=SYS/VEKT01.VEK", "$(touch PWNED)"},
        {"--output-document=SYS/VEKT02.VEK", "--", "-O PWNED"},
        {"--output-document=SYS/VEKT00.VEK", "http://h/`touch PWNED`"},
        {"--output-document=PART", "http://h/\"; touch PWNED; \""},
        {"--output-document=PART", "--", "--output-document=PWNED"},
    };
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(runs[i].arguments, withAgent(expected[i])) << i;
    EXPECT_FALSE(fs::exists("PWNED"));
}

struct NameCase {
    std::string label, target;
    // Each existing name is created before the call. A name starting with '@' becomes a symbolic
    // link to a file that does not exist.
    std::vector<std::string> existing;  // names taken before; "@name" is a dangling link
    std::string expected;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.label; }

class DownloadNameTest : public NetTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(DownloadNameTest, NeverNamesWhatIsThere) {
    for (const std::string& name : GetParam().existing) {
        if (name[0] == '@')
            fs::create_symlink(dir / "nowhere", name.substr(1));
        else
            writeFile(name, "theirs");
    }
    EXPECT_EQ(downloadName(GetParam().target), GetParam().expected);
}

// Cases cover the last path segment kept with its query and fragment; nothing for a trailing
// slash, empty, ".", ".." or an embedded NUL (12 bytes, so '\0' is in the string); and the lowest
// free suffix for a taken name, even a dangling link or the existing SYS directory. A leading '.'
// or a lone "-" gets a "_" prefix, while "-x" is kept as it is.
INSTANTIATE_TEST_SUITE_P(
    Names, DownloadNameTest,
    ::testing::Values(
        NameCase{"LastSegment", "http://h/files/a.zip", {}, "a.zip"},
        NameCase{"NoSlash", "a.zip", {}, "a.zip"},
        NameCase{"QueryKept", "http://h/get?f=1&g=2#top", {}, "get?f=1&g=2#top"},
        NameCase{"TrailingSlash", "http://h/dir/", {}, ""}, NameCase{"Empty", "", {}, ""},
        NameCase{"Dot", "http://h/.", {}, ""}, NameCase{"DotDot", "http://h/..", {}, ""},
        NameCase{"Nul", std::string("http://h/a\0b", 12), {}, ""},
        NameCase{"Taken", "http://h/a.zip", {"a.zip"}, "a.zip.1"},
        NameCase{"TakenTwice", "http://h/a.zip", {"a.zip", "a.zip.1"}, "a.zip.2"},
        NameCase{"FirstFreeNumber", "http://h/a.zip", {"a.zip", "a.zip.2"}, "a.zip.1"},
        NameCase{"DanglingLink", "http://h/a.zip", {"@a.zip"}, "a.zip.1"},
        NameCase{"Directory", "http://h/SYS", {}, "SYS.1"},
        NameCase{"DotFile", "http://h/.bashrc", {}, "_.bashrc"},
        NameCase{"DotFileTaken", "http://h/.bashrc", {"_.bashrc"}, "_.bashrc.1"},
        NameCase{"DotDotPrefix", "...x", {}, "_...x"}, NameCase{"Dash", "http://h/-", {}, "_-"},
        NameCase{"DashPrefix", "http://h/-x", {}, "-x"}),
    [](const ::testing::TestParamInfo<NameCase>& p) { return p.param.label; });

// The transfer writes to a hidden part file, and the result then appears as a.zip with the served
// bytes.
TEST_F(NetTest, DownloadSavesTheTargetUnderItsName) {
    serve("zip bytes");
    downloadFile("http://h/files/a.zip");
    std::vector<WgetRun> runs = wgetRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].arguments, withAgent({"--output-document=PART", "http://h/files/a.zip"}));
    expectPrivateSettings(runs[0].wgetrc, fakeWget.lastSettings(), dir);
    EXPECT_EQ(readFile("a.zip"), "zip bytes");
}

// notes.txt is a file, a.zip is a dangling link into elsewhere, and b.zip is a link to notes.txt.
// Each name counts as taken and gets .1, and nothing is written through a link, so
// elsewhere/created never appears and notes.txt keeps "mine".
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

TEST_F(NetTest, ANameTakenWhileTheTransferRunsIsNotReplaced) {
    serve("ours");
    // The fake wget creates a.zip with "theirs" while the transfer runs, so the finished download
    // must go to a.zip.1.
    fakeWget.meanwhile("a.zip");
    downloadFile("http://h/a.zip");
    EXPECT_EQ(readFile("a.zip"), "theirs");
    EXPECT_EQ(readFile("a.zip.1"), "ours");
}

TEST_F(NetTest, DownloadOfNoUsableNameWritesNothingButShowsThePageAgain) {
    writeFile("here", "_link>somewhere\r\n");
    navigate("here");
    // For each target, link 1's kind is cleared first; finding Navigate again shows the page was
    // rebuilt, even though wget never ran.
    for (const char* target : {"http://h/dir/", "http://h/..", "."}) {
        page.links[1].kind = LinkKind::None;
        downloadFile(target);
        EXPECT_EQ(page.links[1].kind, LinkKind::Navigate) << target;
    }
    EXPECT_TRUE(wgetRuns().empty());
}

// Run where it was started, with no folder of its own, NUVA writes nothing:
// a download is refused before wget is asked, and the notice says why.
TEST_F(NetTest, DownloadWithNoFolderToSaveInWritesNothing) {
    writeFile("here", "$the page\r\n");
    navigate("here");
    // A non-empty reason blocks downloads, and the empty call afterwards lifts the block again.
    // Counting the directory entries before and after shows that nothing was written.
    refuseSaving("no folder of its own");
    serve("zip bytes");
    const auto before = std::distance(fs::directory_iterator("."), fs::directory_iterator());
    downloadFile("http://h/a.zip");
    refuseSaving("");
    EXPECT_TRUE(wgetRuns().empty());
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), before);
    EXPECT_EQ(surfacePixel(5, 330), 7) << "the notice's band";
}

TEST_F(NetTest, DownloadShowsThePageAgainWhereItWas) {
    // A form at the top, then a link on layout row 31: window row 15 once
    // scrolled by 16.
    std::string text = "[>act\r\n?q\r\n]\r\n";
    // The form takes rows 0 to 2, so after 31 "|" rows the link sits on layout row 31. Scrolled by
    // 16, it is on window row 31 − 16 = 15.
    for (int i = 0; i < 31; ++i) text += "|\r\n";
    text += "_link>somewhere\r\n";
    for (int i = 0; i < 60; ++i) text += "$more\r\n|\r\n";
    writeFile("long", text);
    navigate("long");
    page.fields[1][1].value = "typed";
    page.scrollRow = 16;
    renderPage();
    // Clearing the link's kind makes the check below show that the page was drawn again after the
    // download. The scroll position, the typed field and the link's window row must all be as they
    // were before.
    page.links[1].kind = LinkKind::None;
    serve("data");
    downloadFile("http://h/f.txt");
    EXPECT_EQ(readFile("f.txt"), "data");
    EXPECT_EQ(page.scrollRow, 16);
    EXPECT_EQ(page.fields[1][1].value, "typed");
    EXPECT_EQ(page.links[1].kind, LinkKind::Navigate);
    EXPECT_EQ(page.links[1].row, 15);
    EXPECT_EQ(page.location, "long");
}

}  // namespace

// The page checker: small pages with the findings (line, kind) they must
// give, in both ways of running the passes, and nothing on any other line.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "check/check.h"
#include "check/check_internal.h"
#include "gfx/font.h"
#include "tests/test_files.h"
#include "tests/work_dir.h"

namespace {

using Found = std::vector<std::pair<int64_t, int>>;

// Concatenates n copies of s; n of zero or less gives the empty string, so rep(0, ...) adds
// nothing to a page.
std::string rep(int n, const std::string& s) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Runs the checker on one file with only the mode set and returns its findings in the order the
// checker gives them. A failed run is recorded with EXPECT rather than ASSERT because gtest's
// ASSERT macros only work in functions returning void. The findings gathered so far are still
// returned, so the caller's comparison fails too.
std::vector<Finding> findingsOf(const std::string& path, CheckMode mode) {
    std::vector<Finding> findings;
    std::string error;
    EXPECT_TRUE(checkPage(path, {mode}, findings, error)) << error;
    return findings;
}

// Keeps only the line and kind of each finding. The vector comparisons in the callers are
// order-sensitive, so expected pairs must be listed in the order the checker reports them.
Found check(const std::string& path, CheckMode mode) {
    Found found;
    for (const Finding& f : findingsOf(path, mode)) found.push_back({f.line, f.kind});
    return found;
}

// Line, column and kind: where an editor puts the cursor.
using Placed = std::vector<std::tuple<int64_t, int64_t, int>>;
// Like check, but with the column, counted from 1 at the record's tag. In "_label>" the empty
// target after '>' is column 8.
Placed placed(const std::string& path, CheckMode mode) {
    Placed found;
    for (const Finding& f : findingsOf(path, mode)) found.push_back({f.line, f.column, f.kind});
    return found;
}

// One page of the table. name only labels a failure, page is written to page.vek as raw bytes, and
// expected is the exact ordered list of (line, kind) pairs.
struct Case {
    const char* name;
    std::string page;
    Found expected;  // every other line must stay quiet
};

// 60 links, three to a row: the 51st (line 67) is the first the window
// cannot register.
std::string manyLinks(int rows) {
    std::string page;
    for (int r = 0; r < rows; ++r) page += "_a>t\n_b>t\n_c>t\n|\n";
    return page;
}

const std::vector<Case>& cases() {
    // Built once on first use and shared by the test below and by OneLayoutAgreesWithFreshPasses,
    // which runs every page of it through both modes.
    static const std::vector<Case> table = {
        {"lines without a tag",
         "\xEF\xBB\xBF$a\n $b\nf1\nb1\nC65\n\n$ok\nF1\nB2\nc65\n\t$c\n",
         {{1, kNoTag}, {2, kNoTag}, {3, kNoTag}, {4, kNoTag}, {5, kNoTag}, {11, kNoTag}}},
        {"numbers",
         "#red\n#0\n#15\n#16\n#-1\n#271\n#4.5\n#\n:x\n: "
         "3\nc256\nc255\nc-1\n=abc\n=196\nFred\nB&HF\n",
         {{1, kNotANumber},
          {4, kColourRange},
          {5, kColourRange},
          {6, kColourRange},
          {7, kNotWhole},
          {9, kNotANumber},
          {11, kCodeRange},
          {13, kCodeRange},
          {14, kNotANumber},
          {16, kNotANumber}}},
        {"links",
         "_a>b\n_nolabel\n_>t\n^c>\n^d>e\n_\n",
         {{2, kNoLabel}, {3, kNoLabel}, {4, kNoTarget}, {5, kTargetMissing}, {6, kNoLabel}}},
        {"more than 50 links in a window", manyLinks(20), {{67, kDeadLink}}},
        {"50 links in a window", manyLinks(16) + "_a>t\n_b>t\n", {}},
        {"refresh",
         "~5>a\n~x>a\n~>a\n~7>\n~a\n",
         {{2, kRefreshSeconds}, {3, kRefreshSeconds}, {4, kRefreshTarget}, {5, kRefreshTarget}}},
        {"refresh below the first window", rep(60, "|\n") + "~5>x\n", {{61, kRefreshBelow}}},
        {"refresh at the top", "~5>x\n" + rep(60, "|\n"), {}},
        {"field and submit on the page's first row",
         "?top\n]\n|\n?ok\n$ \n]\n",
         {{1, kFirstRow}, {2, kFirstRow}}},
        {"submit at the left margin",
         "|\n[f>a\n$ \n?a\n|\n]\n|\n?b\n$ \n]\n",
         {{6, kSubmitAtMargin}, {8, kFrameOverRowAbove}}},
        {"full form tables",
         "|\n[a>1\n?a\n?b\n?c\n?d\n?e\n$ \n]\n|\n[b>2\n$ \n]\n|\n[c>3\n$ \n]\n|\n[d>4\n$ \n]\n"
         "|\n[e>5\n$ \n]\n|\n$ \n?f\n",
         {{7, kFieldUnregistered},
          {23, kFormDropped},
          {25, kSubmitUnregistered},
          {28, kFieldUnregistered},
          {28, kFrameOverRowAbove}}},
        {"past the right edge",
         "|\n$" + rep(73, " ") + "\n?w\n|\n$" + rep(72, " ") + "\n?ok\n|\n$" + rep(75, " ") +
             "\n]\n|\n$" + rep(74, " ") + "\n]\n",
         {{3, kPastRightEdge}, {9, kPastRightEdge}}},
        {"a link label wider than the window",
         "_" + rep(81, "x") + ">t\n|\n^" + rep(80, "y") + ">http://h/y\n|\n$" + rep(70, " ") +
             "\n_" + rep(80, "z") + ">t\n|\n^" + rep(82, "w") + ">http://h/w\n",
         {{1, kPastRightEdge}, {3, kLabelRowAbove}, {8, kPastRightEdge}}},
        {"UTF-8 in text and labels",
         "$caf\xC3\xA9\n_\xE2\x82\xAC>t\n^d>http://h/\xC3\xA9\n$\x82t\xE9\n$\xC3(\n$\xC0\xAF\n",
         {{1, kHighBytes}, {2, kHighBytes}}},
        {"a field under text", "|\n$abc\n|\n?f\n]\n", {{4, kFrameOverRowAbove}}},
        {"a field under a link", "|\n_abc>t\n|\n?f\n]\n", {{4, kFrameOverRowAbove}}},
        {"a field under an empty row", "|\n$abc\n|\n|\n?f\n]\n", {}},
        {"a field beside the text above", "|\n$abc\n|\n$" + rep(10, " ") + "\n?f\n]\n", {}},
        {"a field under a coloured empty row", "|\nB4\n$   \nB0\n|\n?f\n]\n", {}},
        {"field never on screen with its submit",
         "|\n[f>a\n?x\n" + rep(60, "|\n") + "$ \n]\n",
         {{3, kNeverUsable}}},
        {"field of a form without a submit", "|\n?y\n", {{2, kNeverUsable}}},
        {"field without a name", "|\n?\n?b\n$ \n]\n", {{2, kFieldNoName}}},
        {"form without an action", "[x>\n[y>a\n[z\n", {{1, kFormNoAction}}},
        {"includes",
         "\"http://h/a\n\"http://h/b\n\"http://h/a\n\"http://h/c\n\"http://h/d\n\"http://h/e\n\"\n",
         {{6, kIncludeDropped}, {7, kIncludeEmpty}}},
        {"bytes",
         std::string("$a\rb\n$c\0d\n$e\x1a\n$f\n", 16),
         {{1, kLoneReturn}, {2, kNulByte}, {3, kCtrlZ}}},
        {"CR LF lines and a final Ctrl-Z", "$a\r\n$b\r\n\x1a", {}},
        {"last text cut by the window",
         rep(45, "|\n") + "$" + rep(400, "word ") + "\n",
         {{46, kCutShort}}},
        {"last link cut by the window",
         rep(47, "|\n") + "$" + rep(76, "x") + "\n_label>t\n",
         {{49, kCutShort}}},
        {"last link, without a target, cut by the window",
         rep(47, "|\n") + "$" + rep(76, "x") + "\n_label>\n",
         {{49, kCutShort}}},
        {"a text followed by a line break", rep(45, "|\n") + "$" + rep(400, "word ") + "\n|\n", {}},
        {"last line break on the window's last row", rep(48, "|\n"), {}},
        {"cut only after scrolling",
         rep(80, "|\n") + "$" + rep(400, "word ") + "\n",
         {{81, kCutShort}}},
    };
    return table;
}

TEST(PageCheck, FindsWhatEachPageMustGiveAndNothingElse) {
    WorkDir work;
    // The local targets the table's pages lead to.
    for (const char* target : {"t", "a", "b", "x", "z", "nolabel", "1", "2", "3", "4", "5"})
        writeFile(target, "$\n");
    for (const Case& c : cases()) {
        // Overwritten for each case, so no record of an earlier case can reach the next one
        // through the file.
        writeFile("page.vek", c.page);
        // Only the one-layout mode here; agreement with fresh passes on these same pages is
        // checked in OneLayoutAgreesWithFreshPasses.
        EXPECT_EQ(check("page.vek", CheckMode::OneLayout), c.expected) << c.name;
    }
}

// Mistakes the window draws without a word, each beside a page that is
// right and must stay quiet.
TEST(PageCheck, FindsWhatTheWindowDrawsWithoutAWord) {
    WorkDir work;
    writeFile("t", "$\n");
    // back.vek refreshes straight to page.vek, making a two-page loop. round.vek goes through
    // back.vek, making a three-page loop. onward.vek ends at t, which has no refresh, so a chain
    // through it stops.
    writeFile("back.vek", "$b\n~2>page.vek\n|\n");
    writeFile("onward.vek", "~2>t\n|\n");
    writeFile("round.vek", "~2>back.vek\n|\n");
    const std::vector<Case> table = {
        {"an empty line between texts", "$a\n\n\n$b\n|\n", {{2, kEmptyLineInText}}},
        {"an empty line between an include and a text",
         "\"http://h/f\n\n$b\n|\n",
         {{2, kEmptyLineInText}}},
        {"an empty line after a line break", "$a\n|\n\n$b\n|\n", {}},
        {"an empty line before a link", "$a\n\n_b>t\n|\n", {}},
        {"a tab in a text and a label", "$a\tb\n_x\ty>t\n|\n", {{1, kTabInText}, {2, kTabInText}}},
        {"blanks in a text", "$a    b\n|\n", {}},
        {"a line break with blanks", "$a\n|  \n$b\n|x\n", {{2, kBreakPayload}, {4, kBreakPayload}}},
        {"line breaks alone", "$a\n|||\n$b\n|\n", {}},
        {"a label of a whole row at the start of a row",
         "|\n_" + rep(80, "x") + ">t\n|\n",
         {{2, kLabelRowAbove}}},
        {"a label of 79 characters", "|\n_" + rep(79, "x") + ">t\n|\n", {}},
        {"a label of a whole row after text", "$ab\n^" + rep(80, "x") + ">http://h/f\n|\n", {}},
        {"downloads without a file name",
         "^d>http://h/dir/\n|\n^e>http://h/dir/..\n|\n",
         {{1, kDownloadNoName}, {3, kDownloadNoName}}},
        {"a download of a file", "^d>http://h/dir/file.zip\n|\n", {}},
        {"a refresh to the page itself at once", "~0>page.vek\n|\n", {{1, kRefreshLoop}}},
        {"a refresh to the page itself after a while", "~30>page.vek\n|\n", {}},
        {"a refresh round another page", "~3>back.vek\n|\n", {{1, kRefreshLoop}}},
        {"a refresh round two other pages", "~3>round.vek\n|\n", {{1, kRefreshLoop}}},
        {"a refresh that ends", "~3>onward.vek\n|\n", {}},
    };
    for (const Case& c : table) {
        writeFile("page.vek", c.page);
        EXPECT_EQ(check("page.vek", CheckMode::OneLayout), c.expected) << c.name;
        // Each page must give the same ordered findings in both modes.
        EXPECT_EQ(check("page.vek", CheckMode::FreshPasses), c.expected) << c.name;
    }
}

// Every character saved as UTF-8 is found, each at its own column, counted
// as an editor counts: in characters.
TEST(PageCheck, EveryUtf8CharacterAtItsColumnInCharacters) {
    WorkDir work;
    writeFile("t", "$\n");
    // Columns count characters, not bytes. A multi-byte sequence takes one column, and so does a
    // lone high byte, which puts the tab of the fourth page at column 6. A repeated character is
    // reported once, at its first column, which is why the first page gives columns 2 and 6 but
    // not 4.
    const std::vector<std::pair<std::string, Placed>> table = {
        {"$\xC3\xA9t\xC3\xA9 \xC3\xBC\n|\n", {{1, 2, kHighBytes}, {1, 6, kHighBytes}}},
        {"_\xC3\xA9>gone.vek\n|\n", {{1, 2, kHighBytes}, {1, 4, kTargetMissing}}},
        {"$\xE2\x82\xAC\t\n|\n", {{1, 2, kHighBytes}, {1, 3, kTabInText}}},
        {"$caf\xE9\t\n|\n", {{1, 6, kTabInText}}},
    };
    for (const auto& [page, expected] : table) {
        writeFile("page.vek", page);
        EXPECT_EQ(placed("page.vek", CheckMode::OneLayout), expected) << page;
    }
    // A character repeated on one line gives a single finding whose message counts the repeats.
    writeFile("page.vek", "$\xC3\xA9t\xC3\xA9\n");
    const std::vector<Finding> findings = findingsOf("page.vek", CheckMode::OneLayout);
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_NE(findings[0].message.find("(2 times on this line)"), std::string::npos)
        << findings[0].message;
}

// What a fetched fragment shows is checked as a text is: the transfer here
// fills the slot as wget would.
TEST(PageCheck, Utf8InAFetchedFragment) {
    WorkDir work;
    writeFile("page.vek", "\"http://h/f\n|\n");
    for (const bool utf8 : {true, false}) {
        CheckOptions options;
        // transfer stands in for the fetch: it receives the output file and the location and
        // writes the fragment there. The first run writes a fragment holding a UTF-8 sequence, the
        // second plain ASCII.
        options.transfer =
            utf8 ? [](const std::string& out,
                      const std::string&) { writeFile(out, "caf\xC3\xA9 au lait\n"); }
                 : [](const std::string& out, const std::string&) { writeFile(out, "cafe\n"); };
        std::vector<Finding> findings;
        std::string error;
        ASSERT_TRUE(checkPage("page.vek", options, findings, error)) << error;
        if (!utf8) {
            EXPECT_TRUE(findings.empty()) << findings[0].message;
            continue;
        }
        ASSERT_EQ(findings.size(), 1u);
        EXPECT_EQ(findings[0].kind, kFragmentHighBytes);
        // Column 2 is the include's location, right after the quote tag. The finding is placed on
        // the page's record, not inside the fragment.
        EXPECT_EQ(findings[0].column, 2);
        EXPECT_NE(findings[0].message.find("\"\xC3\xA9\" (bytes C3 A9)"), std::string::npos)
            << findings[0].message;
    }
}

// Records of every kind, some of them faulty, in a fixed pseudo-random
// order: links, fields and long texts crossing the windows' edges.
std::string randomPage(uint32_t seed) {
    // Twenty-one records. Which record comes next is the only random choice, so a seed always
    // gives the same page.
    static const std::vector<std::string> records = {
        "|",
        "||",
        "$short text ",
        "$" + rep(70, "long words "),
        "_link>t",
        "^dl>t",
        "_",
        "?f",
        "?",
        "]",
        "[form>a",
        "[x>",
        "\"frag",
        "\"other",
        "c65",
        "c999",
        "#red",
        "=",
        "~5>x",
        " $ignored",
        "$" + rep(90, "x"),
    };
    std::string page;
    // Between 20 and 260 records, in steps of 40: seed 1 gives 20 + 1*40 = 60, and seed 7 gives
    // 20.
    const int count = 20 + int(seed % 7) * 40;
    for (int i = 0; i < count; ++i) {
        // A linear congruential step. Unsigned arithmetic wraps modulo 2^32, so the sequence is
        // the same on every platform.
        seed = seed * 1664525u + 1013904223u;
        // Takes the upper 16 bits, which in a generator with a power-of-two modulus repeat far
        // less regularly than the low ones.
        page += records[(seed >> 16) % records.size()] + "\n";
    }
    return page;
}

// Each finding points at the byte it is about: the payload, the target
// after '>', the stray byte; the tag when it is about the whole record.
TEST(PageCheck, FindingsPointAtTheirColumn) {
    WorkDir work;
    writeFile("t", "$\n");
    struct ColumnCase {
        std::string page;
        Placed expected;
    };
    // Expected columns, traced: a lone return after "ab" is column 4, two past the tag. A submit
    // past the edge concerns the whole record, so it points at its tag, column 1. A label too long
    // points at its first character, column 2.
    const std::vector<ColumnCase> table = {
        {"#red\n", {{1, 2, kNotANumber}}},
        {" $x\n", {{1, 1, kNoTag}}},
        {"_label>\n", {{1, 8, kNoTarget}}},
        {"$t\n_label>gone.vek\n", {{2, 8, kTargetMissing}}},
        {"$ab\rc\n", {{1, 4, kLoneReturn}}},
        {std::string("$ab\0c\n", 6), {{1, 4, kNulByte}}},
        {"$x\n$abc\x1a\n$y\n", {{2, 5, kCtrlZ}}},
        {"~x>t\n", {{1, 2, kRefreshSeconds}}},
        {"\"local\n", {{1, 2, kIncludeLocal}}},
        {"|\n$" + rep(75, " ") + "\n]\n", {{3, 1, kPastRightEdge}}},
        {"$t\n_" + rep(81, "x") + ">t\n", {{2, 2, kPastRightEdge}}},
        {"$ab\xC3\xA9\n", {{1, 4, kHighBytes}}},
    };
    for (const ColumnCase& c : table) {
        writeFile("page.vek", c.page);
        EXPECT_EQ(placed("page.vek", CheckMode::OneLayout), c.expected) << c.page;
    }
}

// The words a finding uses to say what the reader sees.
TEST(PageCheck, MessagesSpeakOfWhatTheReaderSees) {
    WorkDir work;
    writeFile("t", "$\n");
    // Dee.vek at the top and in sub, with sub itself as a folder, supply the case-sensitivity
    // suggestions and the folder message that the table looks for.
    writeFile("Dee.vek", "$\n");
    std::filesystem::create_directory("sub");
    writeFile("sub/Dee.vek", "$\n");
    // Each page must give exactly one finding whose message contains the given words. Only that
    // part of each message is fixed by the test.
    const std::vector<std::pair<std::string, std::string>> table = {
        {"$caf\xC3\xA9\n",
         "\"\xC3\xA9\" is saved as UTF-8, bytes C3 A9, and the browser's font is code page 437, "
         "one byte a character: the reader sees \"\xE2\x94\x9C\xE2\x8C\x90\"; save the page as "
         "code page 437, where it is byte 130, or write it as a character record ('c130')"},
        {"$\xE2\x82\xAC\n", "code page 437 has no such character"},
        {"$\xC2\x85\n", "U+0085 is saved as UTF-8, bytes C2 85"},
        {"|\n$" + rep(75, " ") + "\n]\n",
         "the Submit button reaches column 81, past the window's last column (80)"},
        {"_" + rep(81, "x") + ">t\n", "the link's label is 81 characters, more than a row's 80"},
        {"|\n$abc\n|\n?f\n]\n", "looks underlined like a link"},
        {"\t$c\n", "the line starts with a tab, so the browser ignores it"},
        {"_x>https://h/p\n", "it has no https; give the http:// location"},
        {"_x>HTTPS://h/p\n", "it has no https"},
        {"_x>dee.vek\n", "names are case-sensitive: did you mean \"Dee.vek\"?"},
        {"_x>SUB/dee.vek\n", "did you mean \"sub/Dee.vek\"?"},
        {"_x>sub\n", "it is a folder, which the browser cannot open"},
        {"_x>caf\xC3\xA9.vek\n", "the link's target \"caf\xC3\xA9.vek\" names no file"},
        {"_x>caf\xE9.vek\n", "the link's target \"caf\\xE9.vek\" names no file"},
        {"$a\n|  \n", "it leaves 2 empty rows"},
        {"^d>http://h/dir/\n", "ends in \"/\", which gives no file name to save under"},
    };
    for (const auto& [page, words] : table) {
        writeFile("page.vek", page);
        const std::vector<Finding> findings = findingsOf("page.vek", CheckMode::OneLayout);
        ASSERT_EQ(findings.size(), 1u) << page;
        EXPECT_NE(findings[0].message.find(words), std::string::npos) << findings[0].message;
    }
}

// Text is drawn only for pages with a field, in the checker's own font: a
// page without one before, another font loaded in between, a field after a
// Ctrl-Z (never read) and a '?' inside a line change nothing.
TEST(PageCheck, FieldFrameIsFoundWhateverCameBefore) {
    WorkDir work;
    // A field directly under a row with text; it gives the single frame finding.
    const std::string underlined = "|\n$abc\n|\n?f\n]\n";
    const std::vector<std::pair<std::string, size_t>> pages = {
        {"$no field\n$is it? no\n", 0},
        {underlined, 1},
        {"$a\n|\n$abc\x1a\n?f\n", 1},  // the Ctrl-Z's own finding
        {underlined, 1},
    };
    // The list runs twice, with another font requested in between, so the font loaded last must
    // not change any count.
    for (int round = 0; round < 2; ++round) {
        for (const auto& [text, count] : pages) {
            writeFile("page.vek", text);
            const std::vector<Finding> found = findingsOf("page.vek", CheckMode::OneLayout);
            EXPECT_EQ(found.size(), count) << text;
        }
        // The name matches no font; whatever loadFont does with it, the second round must count
        // exactly as the first.
        loadFont("no such font");
    }
    // Text was drawn somewhere in the run, as the comment above requires for pages that hold a
    // field.
    EXPECT_TRUE(glyphsDrawn());
}

// Passes taken up from one layout must give exactly what a fresh pass per
// scroll position gives, on the table and on the renderer's fuzz corpus.
TEST(PageCheck, OneLayoutAgreesWithFreshPasses) {
    WorkDir work;
    std::vector<std::string> pages;
    for (const Case& c : cases()) pages.push_back(c.page);
    // The corpus is read from the source tree. directory_iterator gives no set order, so the index
    // printed for a corpus page may differ between systems.
    const auto corpus = std::filesystem::path(NUVA_SOURCE_DIR) / "fuzz/corpus/fuzz_renderer";
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        pages.push_back(readFile(entry.path()));
    }
    // Thirty generated pages of 20 to 260 records each, added after the table and the corpus.
    for (uint32_t seed = 1; seed <= 30; ++seed) pages.push_back(randomPage(seed));
    for (size_t i = 0; i < pages.size(); ++i) {
        writeFile("page.vek", pages[i]);
        // Findings are compared with their columns, in order.
        EXPECT_EQ(placed("page.vek", CheckMode::OneLayout),
                  placed("page.vek", CheckMode::FreshPasses))
            << "page " << i;
    }
}

// A fragment slot taken lower down can make the page end above the next
// position (the include without a location at the top read a long text
// from that slot): the passes there draw nothing, and both ways of running
// them stop at the first.
TEST(PageCheck, StopsWhereThePageNowEndsAboveTheWindow) {
    WorkDir work;
    std::string error;
    // The folder the checker fetches into and reads slot files from. An empty result means no
    // folder could be had, and error holds the reason.
    const std::string folder = checkingFolder(error);
    ASSERT_FALSE(folder.empty()) << error;
    std::filesystem::create_directories(folder + "/SYS");
    writeFile("page.vek", "\"\n" + rep(70, "|\n") + "\"frag\n" + rep(20, "|\n") + "#99\n");
    // Indexed by the mode's enum value, so OneLayout and FreshPasses must convert to 0 and 1.
    Placed found[2];
    for (CheckMode mode : {CheckMode::OneLayout, CheckMode::FreshPasses}) {
        // Slot files are rewritten before each mode because a run's transfer overwrites one of
        // them. Both runs must start from the same slot contents.
        writeFile(folder + "/SYS/VEKT01.VEK", rep(700, "long ") + "\n");
        for (int n = 2; n <= kIncludeCount; ++n)
            writeFile(folder + "/SYS/VEKT0" + std::to_string(n) + ".VEK", "\n");
        CheckOptions options(mode);
        // Every fetch in this test writes the same short fragment.
        options.transfer = [](const std::string& file, const std::string&) {
            writeFile(file, "short\n");
        };
        std::vector<Finding> findings;
        ASSERT_TRUE(checkPage("page.vek", options, findings, error)) << error;
        for (const Finding& f : findings) found[int(mode)].push_back({f.line, f.column, f.kind});
    }
    EXPECT_EQ(found[0], found[1]);
    // Must not be empty, so that two empty lists cannot pass as agreement.
    EXPECT_FALSE(found[0].empty());
}

// Every .vek page of the demo and the installed welcome page (a fragment,
// such as remote/fragment.txt, is not a page: only its first line is shown,
// as plain text).
TEST(PageCheck, DemoAndWelcomePagesAreClean) {
    const auto source = std::filesystem::path(NUVA_SOURCE_DIR);
    const auto demo = source / "demo";
    int pages = 0;
    // Three folders are searched. Only files ending in .vek count as pages, so fragments beside
    // them are skipped.
    for (const auto& folder : {demo, demo / "remote", source / "data"}) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().extension() != ".vek") continue;
            ++pages;
            std::vector<Finding> findings;
            std::string error;
            // The demo runs in a folder that holds demo/, as the source does.
            ASSERT_TRUE(checkPage(entry.path().string(), {CheckMode::OneLayout, source.string()},
                                  findings, error))
                << error;
            // Each finding is its own failure, naming the file and line, so one run lists every
            // problem instead of stopping at the first.
            for (const Finding& f : findings)
                ADD_FAILURE() << entry.path() << ":" << f.line << ": " << f.message;
        }
    }
    // At least seven pages, so a wrong source path or an emptied folder cannot pass with nothing
    // checked.
    EXPECT_GE(pages, 7);
}

// Local targets, read as the browser reads them: from the folder it runs
// in, the current one or the root given, whatever folder the page is in.
TEST(PageCheck, LocalTargetsAreReadFromTheFolderTheBrowserRunsIn) {
    WorkDir work;
    std::filesystem::create_directories("site/sub");
    writeFile("site/top.vek", "$top\n");
    writeFile("site/sub/near.vek", "$near\n");
    // An absolute path to an existing file; the table expects it to be accepted with any root.
    const std::string top = (work.path() / "site/top.vek").string();
    struct TargetCase {
        const char* root;
        std::string record;
        int kind;             // -1: no finding
        const char* message;  // a part of the finding's message
    };
    // With root "" targets are read from the working directory; with "site" they are read from
    // site. The page always sits in site/sub, so a name that exists only beside the page is
    // missing, and the message gives the name to write from the root.
    const std::vector<TargetCase> table = {
        {"", "_x>site/top.vek", -1, ""},
        {"", "_x>near.vek", kTargetMissing,
         "beside the page, and locations are read from the "
         "folder the browser runs in: write \"site/sub/near.vek\""},
        {"site", "_x>top.vek", -1, ""},
        {"site", "_x>sub/near.vek", -1, ""},
        {"site", "_x>near.vek", kTargetMissing,
         "(site); it is there beside the page, and "
         "locations are read from the folder the browser "
         "runs in: write \"sub/near.vek\""},
        {"site", "_x>gone.vek", kTargetMissing,
         "the link's target \"gone.vek\" names no file in "
         "the folder the browser runs in (site)"},
        {"", "_x>site", kTargetMissing, "names no file"},
        {"site", "~3>near.vek", kTargetMissing, "the refresh's target \"near.vek\""},
        {"site", "[f>near.vek", kTargetMissing, "the form's action \"near.vek\""},
        {"site", "^d>near.vek", kTargetMissing, "can never be downloaded"},
        {"site", "\"near.vek", kIncludeLocal, "always shows empty"},
        {"site", "_x>HTTP://h/p", kTargetMissing, "\"http://\" in lower case"},
        {"site", "_x>http://h/p", -1, ""},
        {"site", "_x>" + top, -1, ""},
        {"site", "_x>/nowhere/page.vek", kTargetMissing, "names no file"},
        // One target two ways: fine to follow, never to download.
        {"site", "_x>top.vek\n^d>top.vek", kTargetMissing, "can never be downloaded"},
    };
    for (const TargetCase& c : table) {
        // The record is followed by a break, and the file is overwritten for each case.
        writeFile("site/sub/page.vek", c.record + "\n|\n");
        std::vector<Finding> findings;
        std::string error;
        ASSERT_TRUE(
            checkPage("site/sub/page.vek", {CheckMode::OneLayout, c.root}, findings, error));
        // kind -1 means the page must give no finding at all.
        if (c.kind < 0) {
            EXPECT_TRUE(findings.empty()) << c.record << ": " << findings[0].message;
            continue;
        }
        // Exactly one finding. The last case has two records, but only the download is reported:
        // the same target is fine as a link.
        ASSERT_EQ(findings.size(), 1u) << c.record;
        EXPECT_EQ(findings[0].kind, c.kind) << c.record;
        EXPECT_NE(findings[0].message.find(c.message), std::string::npos)
            << c.record << ": " << findings[0].message;
    }
}

// A site checked as it will be served: its own http:// locations are
// looked for offline as the files the server serves; a preview's address
// left in a page is found.
TEST(PageCheck, PublishedLocationsAreLookedForInTheSite) {
    WorkDir work;
    std::filesystem::create_directories("site/sub");
    writeFile("site/top.vek", "$top\n");
    struct PublishedCase {
        const char* record;
        int kind;             // -1: no finding
        const char* message;  // a part of the finding's message
    };
    const std::vector<PublishedCase> table = {
        {"_x>http://example.org/site/top.vek", -1, ""},
        {"_x>http://example.org/site/top.vek?a=1", -1, ""},
        {"_x>http://example.org/site/sub/", -1, ""},
        {"_x>http://other.org/page.vek", -1, ""},
        {"_x>http://example.org/site/gone.vek", kTargetMissing,
         "the link's target \"http://example.org/site/gone.vek\" is served from \"gone.vek\", "
         "which names no file of the site in site"},
        {"\"http://example.org/site/gone.vek", kTargetMissing, "names no file of the site"},
        {"_x>http://example.org/site/TOP.vek", kTargetMissing, "did you mean \"top.vek\"?"},
        {"_x>http://example.org/site/sub", kTargetMissing, "it is a folder"},
        {"_x>http://127.0.0.1:8000/top.vek", kPreviewAddress,
         "names this machine (a loopback address, as a preview uses)"},
        {"~3>http://localhost/top.vek", kPreviewAddress,
         "give its location under "
         "http://example.org/site/"},
    };
    for (const PublishedCase& c : table) {
        writeFile("site/sub/page.vek", std::string(c.record) + "\n|\n");
        // The root and the published prefix together map a location under the prefix to a file
        // under site. The part after the prefix, without any query, is looked up there. Locations
        // on other hosts give no finding.
        CheckOptions options(CheckMode::OneLayout, "site");
        options.publishedAt = "http://example.org/site/";
        std::vector<Finding> findings;
        std::string error;
        ASSERT_TRUE(checkPage("site/sub/page.vek", options, findings, error)) << error;
        if (c.kind < 0) {
            EXPECT_TRUE(findings.empty()) << c.record << ": " << findings[0].message;
            continue;
        }
        ASSERT_EQ(findings.size(), 1u) << c.record;
        EXPECT_EQ(findings[0].kind, c.kind) << c.record;
        EXPECT_NE(findings[0].message.find(c.message), std::string::npos)
            << c.record << ": " << findings[0].message;
    }
}

TEST(PageCheck, NeverWritesBesideThePage) {
    WorkDir work;
    // A remote include at a loopback port and a local include "b"; only the local one gives a
    // finding.
    writeFile("page.vek", "\"http://127.0.0.1:1/a\n\"b\n");
    std::vector<Finding> findings;
    std::string error;
    ASSERT_TRUE(checkPage("page.vek", {CheckMode::OneLayout}, findings, error)) << error;
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].kind, kIncludeLocal);
    // The SYS folder in the work directory, where the page lies, holds nothing after the run,
    // whatever the remote include's fetch attempted.
    EXPECT_TRUE(std::filesystem::is_empty(work.path() / "SYS"));
}

}  // namespace

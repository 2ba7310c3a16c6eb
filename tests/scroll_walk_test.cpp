// Scroll positions drawn from one layout against the Down key's passes from
// the top, one after another: the same pixels (stale ones included), the
// same page state, the same fragment fetches, on pages made to catch a
// pass taken up in the wrong place or with the wrong state.
#include "document/scroll_walk.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "document/page_state.h"
#include "document/renderer.h"
#include "gfx/font.h"
#include "gfx/surface.h"
#include "net/transfer.h"
#include "platform/headless.h"
#include "tests/test_files.h"
#include "tests/test_font.h"
#include "tests/work_dir.h"

namespace {

std::vector<std::string> fetched;

// A fragment's first line names its location, so a wrong slot shows.
void fragmentTransfer(const std::string& outputName, const std::string& location) {
    fetched.push_back(location);
    writeFile(outputName, "<" + location + ">\nnot shown\n");
}

std::string rep(int n, const std::string& s) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// What a scroll leaves behind: every pixel and what the event loop reads.
struct Outcome {
    std::vector<uint8_t> pixels;
    std::string state;
    std::vector<std::string> fetched;
};

Outcome outcome() {
    Outcome o;
    for (int y = 0; y < 430; ++y)
        for (int x = 0; x < 495; ++x) o.pixels.push_back(surfacePixel(x, y));
    std::string& s = o.state;
    s = "scroll " + std::to_string(page.scrollRow) + " end " + std::to_string(page.atEnd) +
        " colours " + std::to_string(page.pageTextColour) + "/" +
        std::to_string(page.pageFillColour) + "\n";
    for (int i = 1; i <= kLinkCount; ++i) {
        const LinkEntry& l = page.links[i];
        if (l.kind != LinkKind::None)
            s +=
                "link " + std::to_string(l.x) + "," + std::to_string(l.row) + " " + l.target + "\n";
    }
    for (int f = 1; f <= kFormCount; ++f) {
        s += "form " + std::to_string(page.forms[f].x) + "," + std::to_string(page.forms[f].row) +
             " " + page.forms[f].action + "\n";
        for (int k = 1; k <= kFieldsPerForm; ++k)
            s += " field " + page.fields[f][k].name + " " + std::to_string(page.fields[f][k].row) +
                 "\n";
    }
    for (int n = 1; n <= kIncludeCount; ++n) s += "include " + page.includes[n].location + "\n";
    o.fetched = fetched;
    return o;
}

// The page opened at the top, as navigation leaves it.
void openAtTop(const std::string& bytes) {
    writeFile("page.vek", bytes);
    fillRectangle(0, 0, 494, 429, 9);
    clearPageState();
    resetForNavigation();
    fetched.clear();
    page.location = "page.vek";
    renderPage();
}

Outcome stepDown(const std::string& bytes, int32_t rows) {
    openAtTop(bytes);
    for (int32_t step = 0; step < rows / kScrollStep && page.atEnd == 0; ++step) scrollPageDown();
    return outcome();
}

Outcome walkDown(const std::string& bytes, int32_t rows) {
    openAtTop(bytes);
    if (rows >= kScrollStep && page.atEnd == 0) walkScrollPositions(kScrollStep, rows, {});
    return outcome();
}

// Records of every kind in a fixed pseudo-random order, with the page
// colours that outlive a pass, fragments, and records that cross windows.
std::string randomPage(uint32_t seed) {
    static const std::vector<std::string> records = {
        "|",
        "|||",
        "$short text ",
        "$" + rep(70, "long words "),
        "_link>t",
        "^dl>t",
        "?f",
        "]",
        "[form>a",
        "\"frag",
        "\"other",
        "\"third",
        "\"fourth",
        "\"fifth",
        "c65",
        "#",
        "#12",
        ":",
        ":3",
        "F",
        "F14",
        "B",
        "B1",
        "=",
        "=196",
        "~5>x",
        "$" + rep(90, "x"),
        "_" + rep(85, "y") + ">z",
    };
    std::string page;
    const int count = 30 + int(seed % 5) * 60;
    for (int i = 0; i < count; ++i) {
        seed = seed * 1664525u + 1013904223u;
        page += records[(seed >> 16) % records.size()] + "\n";
    }
    return page;
}

class ScrollWalkTest : public ::testing::Test {
protected:
    WorkDir work;
    void SetUp() override {
        writeTestFont();
        loadFont();
        useHeadless();
        openSurface(495, 430);
        setTransferFunction(fragmentTransfer);
    }
    void TearDown() override { setTransferFunction(nullptr); }
};

TEST_F(ScrollWalkTest, SameAsTheDownKeyFromTheTop) {
    std::vector<std::string> pages = {
        // Colours set below the first window reach the passes above them.
        "#\n:\n$top\n" + rep(60, "|\n") + "F12\nB4\n" + rep(60, "$x\n|\n"),
        // One text record, and one run of line breaks, over many windows.
        "$" + rep(3000, "word ") + "\n$end\n",
        "$a\n|" + rep(500, "x") + "\n$b\n",
        // A rule and a wide link on a window's first row.
        rep(15, "|\n") + "$" + rep(70, "x") + "\n=\n" + rep(14, "|\n") + "$" + rep(70, "x") +
            "\n_" + rep(20, "l") + ">t\n" + rep(40, "|\n"),
        // Fields and submits whose advance starts a window's first row.
        rep(15, "|\n") + "$" + rep(65, " ") + "\n?a\n?b\n$ \n]\n" + rep(40, "|\n"),
        "",
        "\x1a",
        "$only\r\n|\r\n\x1a$after\n",
    };
    const auto corpus = std::filesystem::path(NUVA_SOURCE_DIR) / "fuzz/corpus/fuzz_renderer";
    for (const auto& entry : std::filesystem::directory_iterator(corpus))
        pages.push_back(readFile(entry.path()));
    for (uint32_t seed = 1; seed <= 25; ++seed) pages.push_back(randomPage(seed));
    for (size_t i = 0; i < pages.size(); ++i) {
        for (int32_t rows : {16, 48, 64, 1000000}) {
            const Outcome stepped = stepDown(pages[i], rows);
            const Outcome walked = walkDown(pages[i], rows);
            EXPECT_TRUE(walked.pixels == stepped.pixels) << "page " << i << ", " << rows << " rows";
            EXPECT_EQ(walked.state, stepped.state) << "page " << i << ", " << rows << " rows";
            EXPECT_EQ(walked.fetched, stepped.fetched) << "page " << i << ", " << rows << " rows";
        }
    }
}

// What an earlier page left in the fragment files: an include without a
// location reads the first free slot's, so a slot taken lower down the page
// changes the rows above it in every pass after. Each slot holds text of
// another length, so a wrong slot moves the rows below.
void seedFragmentFiles() {
    for (int n = 1; n <= kIncludeCount; ++n)
        writeFile("SYS/VEKT0" + std::to_string(n) + ".VEK",
                  rep(n * 25, std::to_string(n) + "left ") + "\n");
}

TEST_F(ScrollWalkTest, SameAfterAPassTakesAFragmentSlot) {
    const std::string below = rep(70, "|\n");
    const std::vector<std::string> pages = {
        // Taken in the pass at row 32, read at the top from the pass at 48.
        "\"\n$top\n" + below + "\"frag\n$bottom\n" + below,
        // Two slots taken by two later passes; the empty includes are read
        // by every pass, in the window and above it.
        "\"\n" + rep(20, "|\n") + "\"\n" + below + "\"one\n" + below + "\"two\n" + below,
        // A location taken before (shown from its own slot) and one again.
        "\"one\n\"\n" + below + "\"two\n\"one\n\"\n" + below + "\"three\n\"four\n\"five\n" + below,
    };
    for (size_t i = 0; i < pages.size(); ++i) {
        for (int32_t rows : {48, 64, 160, 1000000}) {
            seedFragmentFiles();
            const Outcome stepped = stepDown(pages[i], rows);
            seedFragmentFiles();
            const Outcome walked = walkDown(pages[i], rows);
            EXPECT_TRUE(walked.pixels == stepped.pixels) << "page " << i << ", " << rows << " rows";
            EXPECT_EQ(walked.state, stepped.state) << "page " << i << ", " << rows << " rows";
            EXPECT_EQ(walked.fetched, stepped.fetched) << "page " << i << ", " << rows << " rows";
        }
    }
}

// A slot taken lower down can make the page shorter: the include without a
// location at the top read a long text from the first free slot, and reads
// an empty one once a pass has taken that slot. The Down key's passes below
// the new end then draw nothing and never reach the end of the page, and
// the walk must go on with them as far as it is asked.
TEST_F(ScrollWalkTest, SameWhereThePageNowEndsAboveTheWindow) {
    const std::vector<std::string> pages = {
        // The include's 44 rows go when the pass at 80 takes the slot on
        // row 113: the page then ends on row 90.
        "\"\n" + rep(70, "|\n") + "\"frag\n" + rep(20, "|\n"),
        // Colours that outlive a pass, set below the new end.
        "#\n:\n\"\n" + rep(70, "|\n") + "\"frag\n" + rep(20, "|\n") + "F12\nB4\n?f\n",
    };
    const auto seed = [] {
        writeFile("SYS/VEKT01.VEK", rep(700, "long ") + "\n");
        for (int n = 2; n <= kIncludeCount; ++n)
            writeFile("SYS/VEKT0" + std::to_string(n) + ".VEK", "\n");
    };
    for (size_t i = 0; i < pages.size(); ++i) {
        for (int32_t rows : {96, 112, 160, 800}) {
            seed();
            const Outcome stepped = stepDown(pages[i], rows);
            seed();
            const Outcome walked = walkDown(pages[i], rows);
            EXPECT_TRUE(walked.pixels == stepped.pixels) << "page " << i << ", " << rows << " rows";
            EXPECT_EQ(walked.state, stepped.state) << "page " << i << ", " << rows << " rows";
            EXPECT_EQ(walked.fetched, stepped.fetched) << "page " << i << ", " << rows << " rows";
        }
    }
}

}  // namespace

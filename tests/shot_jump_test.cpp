// nuva-shot's --jump learns where the reader's Down key stops from one
// layout of a page without includes, and by scrolling out of sight on a
// page with them: on every page it must name the row the Down key's passes
// from the top stop at, exactly.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/shot_scroll.h"
#include "document/page_state.h"
#include "document/renderer.h"
#include "gfx/surface.h"
#include "net/transfer.h"
#include "platform/headless.h"
#include "tests/test_files.h"
#include "tests/work_dir.h"

namespace {

std::string rep(int n, const std::string& s) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Records of every kind that moves the layout, in a fixed pseudo-random
// order; with `includes`, fragments too, with and without a location.
std::string randomPage(uint32_t seed, bool includes) {
    std::vector<std::string> records = {
        "|",
        "|||",
        "$short text ",
        "$" + rep(70, "long words "),
        "_link>t",
        "^dl>t",
        "?f",
        "]",
        "[form>a",
        "c65",
        "#12",
        "F14",
        "=",
        "~5>x",
        "$" + rep(90, "x"),
        "_" + rep(85, "y") + ">z",
        "|" + rep(40, "x"),
    };
    if (includes) records.insert(records.end(), {"\"", "\"frag", "\"other"});
    std::string page;
    const int count = 20 + int(seed % 7) * 40;
    for (int i = 0; i < count; ++i) {
        seed = seed * 1664525u + 1013904223u;
        page += records[(seed >> 16) % records.size()] + "\n";
    }
    return page;
}

void fragment(const std::string& outputName, const std::string& location) {
    writeFile(outputName, rep(int(location.size()) * 9, "frag ") + "\n");
}

void openAtTop(const std::string& text) {
    writeFile("page.vek", text);
    for (int n = 1; n <= kIncludeCount; ++n)
        writeFile("SYS/VEKT0" + std::to_string(n) + ".VEK", rep(n * 60, "old ") + "\n");
    clearPageState();
    resetForNavigation();
    page.location = "page.vek";
    renderPage();
}

TEST(ShotJump, NamesTheRowTheDownKeyStopsAt) {
    WorkDir work;
    useHeadless();
    openSurface(495, 430);
    setTransferFunction(fragment);
    int warned = 0;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        const std::string text = randomPage(seed, seed % 3 == 0);
        for (int32_t rows : {16, 48, 160, 400, 1000}) {
            openAtTop(text);
            scrollDown(rows);
            const int32_t stop = page.scrollRow;
            openAtTop(text);
            testing::internal::CaptureStderr();
            jumpTo(rows);
            const std::string said = testing::internal::GetCapturedStderr();
            const int32_t position = rows / kScrollStep * kScrollStep;
            const std::string expected = stop < position
                                             ? "nuva-shot: --jump " + std::to_string(rows) +
                                                   " draws from row " + std::to_string(position) +
                                                   ", past row " + std::to_string(stop) +
                                                   ", the last the Down key reaches on this page\n"
                                             : "";
            EXPECT_EQ(said, expected) << "seed " << seed << ", " << rows << " rows";
            warned += said.empty() ? 0 : 1;
        }
    }
    setTransferFunction(nullptr);
    EXPECT_GT(warned, 20);  // the table reaches past the end of many pages
}

}  // namespace

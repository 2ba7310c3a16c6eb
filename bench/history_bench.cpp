// Opening a page with and without a history of 1,000 entries, side by side:
// the page opened as navigation opens it (drawn on the headless surface),
// and the history write that follows once the window waits for input,
// which puts the whole file on disk. Prints figures; never fails.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "actions/history.h"
#include "actions/navigate.h"
#include "document/geometry.h"
#include "document/page_state.h"
#include "gfx/font.h"
#include "gfx/surface.h"
#include "platform/headless.h"
#include "tests/test_files.h"

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Costs {
    double open = 0, write = 0;  // medians, in milliseconds
};

// Opens two pages in turn, so that each opening is a new entry.
Costs openPages(int times) {
    std::vector<double> open, write;
    for (int i = 0; i < times; ++i) {
        const Clock::time_point start = Clock::now();
        navigate(i % 2 ? "a.vek" : "b.vek");
        open.push_back(millisecondsSince(start));
        const Clock::time_point written = Clock::now();
        writeOpenedPages();
        write.push_back(millisecondsSince(written));
    }
    return {median(open), median(write)};
}

std::string rowsOfPage(char letter) {
    std::string text;
    for (int row = 0; row < 60; ++row)
        text += std::string("$Row of page ") + letter + ", with words that wrap as text does\n|\n";
    return text;
}

}  // namespace

int main() {
    char name[] = "/tmp/nuva-bench-XXXXXX";
    if (!mkdtemp(name) || chdir(name) != 0) return 1;
    mkdir("SYS", 0755);
    std::error_code noFont;
    std::filesystem::copy_file(NUVA_SOURCE_DIR "/SYS/FONT.DAT", "SYS/FONT.DAT", noFont);
    if (noFont) std::puts("note: no SYS/FONT.DAT; text draws no pixels");
    loadFont();
    useHeadless();
    openSurface(kWindowSize.width, kWindowSize.height);
    clearPageState();
    writeFile("a.vek", rowsOfPage('a'));
    writeFile("b.vek", rowsOfPage('b'));
    constexpr int kTimes = 200;

    keepHistory(false);
    const Costs without = openPages(kTimes);
    // A full history: every later opening adds one entry and drops one.
    std::string full;
    for (int n = 0; n < kHistoryEntries; ++n)
        full = withOpenedPage(full, "pages/p" + std::to_string(n) + ".vek", "2026-12-13 17:21");
    writeFile(kHistoryPage, full);
    keepHistory(true);
    const Costs with = openPages(kTimes);
    const auto size = std::filesystem::file_size(kHistoryPage);

    std::printf("opening a page, median of %d (goal: with a history of %d at most 1 ms more):\n",
                kTimes, kHistoryEntries);
    std::printf("  without history        %7.3f ms\n", without.open);
    std::printf("  with %d entries      %7.3f ms   (%+.3f ms)\n", kHistoryEntries, with.open,
                with.open - without.open);
    std::printf(
        "  the history write after it, once the window waits for input: %.3f ms "
        "(%ju bytes, written whole and put on disk)\n",
        with.write, uintmax_t(size));
    std::vector<double> build;
    for (int i = 0; i < kTimes; ++i) {
        const Clock::time_point start = Clock::now();
        full = withOpenedPage(full, i % 2 ? "a.vek" : "b.vek", "2026-12-13 17:21");
        build.push_back(millisecondsSince(start));
    }
    std::printf("  of which the new text, read from the old: %.3f ms; the rest is the disk\n",
                median(build));
    std::printf("  opening and write together: %+.3f ms over no history\n",
                with.open + with.write - without.open - without.write);
    std::filesystem::remove_all(name);
    return 0;
}

// Rendering passes timed on the headless surface: a window of wrapped text,
// a pass at the end of a 10 MB page against fold over the same text, and one
// long record without spaces at two sizes, and nuva-check over pages of
// 200 and 1,000 rows, 1 MB and 10 MB, and nuva-shot's scroll to the end of
// the largest, and the program over a site of 1,000 pages. Prints figures;
// never fails.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "check/check.h"
#include "document/geometry.h"
#include "document/page_state.h"
#include "document/renderer.h"
#include "document/scroll_walk.h"
#include "gfx/font.h"
#include "gfx/surface.h"
#include "platform/headless.h"
#include "tests/test_files.h"

namespace {

double secondsOf(const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double bestOf(int times, const std::function<void()>& run) {
    double best = 1e30;
    for (int i = 0; i < times; ++i) best = std::min(best, secondsOf(run));
    return best;
}

// Processor time, ours or our children's: on a machine shared with other
// work it changes much less than the time on the wall.
double processorSeconds(int who) {
    struct rusage used;
    getrusage(who, &used);
    return double(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
           double(used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e6;
}

double bestProcessorTime(int times, int who, const std::function<void()>& run) {
    double best = 1e30;
    for (int i = 0; i < times; ++i) {
        const double start = processorSeconds(who);
        run();
        best = std::min(best, processorSeconds(who) - start);
    }
    return best;
}

// Words of 1 to 10 letters from a fixed sequence, so every run is the same.
std::string words(size_t length, uint32_t& seed) {
    std::string s;
    while (s.size() < length) {
        seed = seed * 1664525u + 1013904223u;
        if (!s.empty()) s += ' ';
        s.append(1 + (seed >> 16) % 10, char('a' + (seed >> 8) % 26));
    }
    return s;
}

// Paragraphs of about 600 characters as text records with a line break
// after each, and the same paragraphs one to a line for fold.
void makeTextPage(size_t bytes, const std::string& pageFile, const std::string& textFile) {
    std::string pageText, plain;
    uint32_t seed = 7;
    while (plain.size() < bytes) {
        const std::string p = words(600, seed);
        pageText += "$" + p + "\n|\n";
        plain += p + "\n";
    }
    writeFile(pageFile, pageText);
    if (!textFile.empty()) writeFile(textFile, plain);
}

void renderAt(const std::string& file, int32_t scrollRow) {
    page.location = file;
    page.scrollRow = scrollRow;
    renderPage();
}

// Whether a pass at this scroll position draws anything at all.
bool reachesWindow(const std::string& file, int32_t scrollRow) {
    fillRectangle(0, 0, kWindowSize.width - 1, kWindowSize.height - 1, 13);
    renderAt(file, scrollRow);
    for (int y = 0; y <= kWindowBottom; ++y) {
        for (int x = kMargin; x <= kRightEdge; ++x) {
            if (surfacePixel(x, y) != 13) return true;
        }
    }
    return false;
}

// The last scroll position (a multiple of 16) whose window shows the page,
// the one scrolling down step by step ends on.
int32_t lastScrollRow(const std::string& file) {
    int32_t lo = 0, hi = 1;
    while (reachesWindow(file, 16 * hi)) {
        lo = hi;
        hi *= 2;
    }
    while (hi - lo > 1) {
        const int32_t mid = lo + (hi - lo) / 2;
        (reachesWindow(file, 16 * mid) ? lo : hi) = mid;
    }
    return 16 * lo;
}

void windowOfText() {
    makeTextPage(64 * 1024, "window.vek", "");
    const int passes = 2000;
    renderAt("window.vek", 0);
    const double t = secondsOf([&] {
        for (int i = 0; i < passes; ++i) renderAt("window.vek", 0);
    });
    std::printf("window of wrapped text, scroll row 0: %.3f ms per pass (goal <= 1 ms)\n",
                1000 * t / passes);
}

void endOfLargePage() {
    makeTextPage(10 * 1000 * 1000, "large.vek", "large.txt");
    const int32_t scroll = lastScrollRow("large.vek");
    const double pass = bestOf(5, [&] { renderAt("large.vek", scroll); });
    const double fold = bestOf(5, [] {
        if (std::system("fold -s -w 80 large.txt > /dev/null") != 0) std::puts("fold failed");
    });
    std::printf(
        "10 MB page, pass at scroll row %d (atEnd %d): %.1f ms; fold -s -w 80: %.1f ms; "
        "ratio %.2f (goal <= 1)\n",
        scroll, page.atEnd, 1000 * pass, 1000 * fold, pass / fold);
    // The End key from the top: the position found by one layout, then
    // drawn by the walk, against the one pass a Down press makes there.
    int32_t reached = 0;
    const double end = bestOf(5, [&] {
        renderAt("large.vek", 0);
        scrollToPageEnd();
        reached = page.scrollRow;
    });
    const double down = bestOf(5, [&] { renderAt("large.vek", reached); });
    std::printf(
        "10 MB page, End from the top to scroll row %d: %.1f ms; a Down press's pass there: "
        "%.1f ms; ratio %.2f (goal: a few Down passes, not one per position)\n",
        reached, 1000 * end, 1000 * down, end / down);
}

double longRecordPass(size_t length) {
    writeFile("long.vek", "$" + std::string(length, 'w') + "\n");
    const int32_t scroll = lastScrollRow("long.vek");
    return bestOf(7, [&] { renderAt("long.vek", scroll); });
}

void longRecordWithoutSpaces() {
    const double half = longRecordPass(5 * 1000 * 1000);
    const double full = longRecordPass(10 * 1000 * 1000);
    std::printf(
        "one record without spaces, laid out to its end: 5 MB %.1f ms, 10 MB %.1f ms; "
        "ratio %.2f (linear: about 2)\n",
        1000 * half, 1000 * full, full / half);
}

double checkSeconds(const std::string& file, CheckMode mode, int times, size_t& findings) {
    std::vector<Finding> found;
    std::string error;
    const double t = bestProcessorTime(times, RUSAGE_SELF, [&] {
        if (!checkPage(file, {mode}, found, error))
            std::printf("check failed: %s\n", error.c_str());
    });
    findings = found.size();
    return t;
}

// The default check lays the page out once and draws each position's
// window from where the layout reached it; fresh passes lay out again
// everything above each position, so they grow with the square.
void pageChecker() {
    const std::string here = std::filesystem::current_path().string() + "/";
    struct Size {
        const char* name;
        size_t bytes;
        int times;
    };
    // Paragraphs of about 600 characters take 9 rows with their breaks.
    std::puts(
        "nuva-check, processor time, default and with a fresh pass per position (goal: "
        "the default never slower; 200 rows in a few ms):");
    for (const Size& size : {Size{"200 rows", 22 * 604, 9}, Size{"1,000 rows", 111 * 604, 5},
                             Size{"1 MB", 1000 * 1000, 3}, Size{"10 MB", 10 * 1000 * 1000, 1}}) {
        makeTextPage(size.bytes, "checked.vek", "");
        size_t findings = 0, freshFindings = 0;
        const double oneLayout =
            checkSeconds(here + "checked.vek", CheckMode::OneLayout, size.times, findings);
        const double fresh =
            checkSeconds(here + "checked.vek", CheckMode::FreshPasses, size.times, freshFindings);
        std::printf("  %-10s default %9.4f s   --fresh-passes %9.4f s   (%zu and %zu findings)\n",
                    size.name, oneLayout, fresh, findings, freshFindings);
    }
    // The page left by the loop above: 10 MB.
    const double shot = bestProcessorTime(1, RUSAGE_SELF, [] {
        clearPageState();
        resetForNavigation();
        page.location = "checked.vek";
        renderPage();
        walkScrollPositions(kScrollStep, INT32_MAX - kScrollStep, {});
    });
    std::printf(
        "nuva-shot --scroll to the end of the 10 MB page (scroll row %d), processor "
        "time: %.3f s (goal: as the default check)\n",
        page.scrollRow, shot);
}

// A site as its author checks it: the program over a folder of 1,000 pages
// of 200 rows, each with links to its neighbours.
void wholeSite() {
    std::filesystem::create_directories("site/part");
    uint32_t seed = 11;
    for (int n = 0; n < 1000; ++n) {
        std::string text;
        while (text.size() < 22 * 604) text += "$" + words(600, seed) + "\n|\n";
        text += "_next>site/part/" + std::to_string((n + 1) % 1000) + ".vek\n|\n";
        writeFile("site/part/" + std::to_string(n) + ".vek", text);
    }
    const std::string command = std::string(NUVA_CHECK_PROGRAM) + " site > site.out 2>&1";
    // The best of three runs, for the wall time and the processor time alike.
    double processor = 1e30;
    const double wall = bestOf(3, [&] {
        const double start = processorSeconds(RUSAGE_CHILDREN);
        if (std::system(command.c_str()) != 0) std::puts("nuva-check over the site failed");
        processor = std::min(processor, processorSeconds(RUSAGE_CHILDREN) - start);
    });
    std::printf(
        "nuva-check over a site of 1,000 pages of 200 rows: %.2f s (processor %.2f s; "
        "goal: at most 0.25 s processor, 0.22 s before the pixel checks, 0.76 s after); "
        "it said: %s",
        wall, processor, readFile("site.out").c_str());
}

}  // namespace

int main() {
    char name[] = "/tmp/nuva-bench-XXXXXX";
    if (!mkdtemp(name) || chdir(name) != 0) return 1;
    mkdir("SYS", 0755);
    // Without the font every glyph is blank, which would flatter the figures.
    std::error_code noFont;
    std::filesystem::copy_file(NUVA_SOURCE_DIR "/SYS/FONT.DAT", "SYS/FONT.DAT", noFont);
    if (noFont) std::puts("note: no SYS/FONT.DAT; text draws no pixels");
    loadFont();
    useHeadless();
    openSurface(kWindowSize.width, kWindowSize.height);
    clearPageState();
    resetForNavigation();
    windowOfText();
    endOfLargePage();
    longRecordWithoutSpaces();
    // nuva-check loads no font: it draws every glyph blank.
    std::filesystem::remove("SYS/FONT.DAT");
    loadFont();
    pageChecker();
    wholeSite();
    std::filesystem::remove_all(name);
    return 0;
}

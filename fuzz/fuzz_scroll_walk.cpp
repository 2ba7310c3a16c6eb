// The scroll walk against fresh passes from the top, on any page: scrolled
// down as many steps as the first byte says, both leave the same pixels and
// the same page state after the same fetches, and the page checker finds the
// same in its one-layout mode as in its mode of fresh passes. Fragments are
// "fetched" by a stand-in that fills the file as wget would (a location it
// cannot fetch leaves it empty), and the fragment files start out holding
// what an earlier page left, as in the browser.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "check/check.h"
#include "document/fetch_files.h"
#include "document/geometry.h"
#include "document/page_state.h"
#include "document/renderer.h"
#include "document/scroll_walk.h"
#include "fuzz/fuzz_arguments.h"
#include "gfx/font.h"
#include "gfx/surface.h"
#include "gfx/surface_internal.h"
#include "net/transfer.h"
#include "platform/headless.h"
#include "tests/test_files.h"
#include "tests/test_font.h"

namespace {

// Long enough for many windows, short enough that the checker's fresh
// passes, which grow with the square of the page, stay quick: a byte of
// line breaks is a row, so a page still spans twenty windows. The walk is
// compared over up to 15 steps (the checker's two ways go on to the end
// of the page), each pass taken up inside the window the one before drew.
constexpr size_t kMostPageBytes = 1024;
constexpr int kMostSteps = 16;

void check(bool ok) {
    if (!ok) abort();
}

std::vector<std::string> fetched;  // locations, in the order fetched
std::vector<std::filesystem::path> written;

// Content whose first line has a length of its own for each location.
void fillLikeWget(const std::string& outputName, const std::string& location) {
    fetched.push_back(location);
    written.push_back(std::filesystem::absolute(outputName));
    std::string text;
    if (isRemote(location)) {
        for (size_t n = 0; n <= location.size() % 7; ++n) text += location + " ";
        text += "\nnot shown\n";
    }
    writeFile(outputName, text);
}

// What an earlier page's fragments left, a length of their own in each.
void seedFragmentFiles() {
    for (int n = 1; n <= kIncludeCount; ++n) {
        std::string text;
        for (int k = 0; k < n * n * 9; ++k) text += "old" + std::to_string(n) + " ";
        writeFile(fetchFile(n), text + "\n");
    }
}

// One working directory for the whole process, with the font and the page.
void enterWorkingDirectory() {
    static bool ready = false;
    if (ready) return;
    char inMemory[] = "/dev/shm/nuva-walk-XXXXXX", onDisk[] = "/tmp/nuva-walk-XXXXXX";
    const char* dir = mkdtemp(inMemory);
    if (!dir) dir = mkdtemp(onDisk);
    check(dir != nullptr);
    static std::string made = dir;
    check(chdir(dir) == 0);
    std::filesystem::create_directory("SYS");
    atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(made, ignored);
    });
    writeTestFont();
    loadFont();
    ready = true;
}

struct Outcome {
    std::vector<uint8_t> pixels;
    std::string state;
    std::vector<std::string> fetched;
    bool operator==(const Outcome& o) const {
        return pixels == o.pixels && state == o.state && fetched == o.fetched;
    }
};

// Everything a later pass or the event loop reads, but the refresh's
// deadline, which is taken from the clock.
std::string stateText() {
    std::string s = std::to_string(page.scrollRow) + " " + std::to_string(page.atEnd) + " " +
                    std::to_string(page.pageTextColour) + " " +
                    std::to_string(page.pageFillColour) + " " + page.refreshTarget + "\n";
    for (int i = 1; i <= kLinkCount; ++i) {
        const LinkEntry& l = page.links[i];
        if (l.kind == LinkKind::None) continue;
        s += std::to_string(int(l.kind)) + " " + std::to_string(l.x) + "," + std::to_string(l.row) +
             " " + std::to_string(l.length) + " " + l.target + "\n";
    }
    for (int f = 1; f <= kFormCount; ++f) {
        const FormEntry& form = page.forms[f];
        s += std::to_string(form.x) + "," + std::to_string(form.row) + " " + form.action + " " +
             form.suffix + "\n";
        for (int k = 1; k <= kFieldsPerForm; ++k) {
            const FieldEntry& e = page.fields[f][k];
            s += std::to_string(e.x) + "," + std::to_string(e.row) + " " + e.name + "\n";
        }
    }
    for (int n = 1; n <= kIncludeCount; ++n) s += page.includes[n].location + "\n";
    return s;
}

// The page opened and scrolled down `steps` times, by the walk or by a
// fresh pass a step, as nuva-shot and the Down key do. Into `o`, whose
// picture's room is used again from one input to the next.
void scrolled(int steps, bool walked, Outcome& o) {
    seedFragmentFiles();
    fetched.clear();
    fillRectangle(0, 0, kWindowSize.width - 1, kWindowSize.height - 1, 9);
    clearPageState();
    resetForNavigation();
    page.location = "page.vek";
    renderPage();
    if (walked && steps > 0 && page.atEnd == 0)
        walkScrollPositions(kScrollStep, steps * kScrollStep, {});
    for (int step = 0; !walked && step < steps && page.atEnd == 0; ++step) scrollPageDown();
    {
        SurfaceBuffer& s = surfaceBuffer();
        std::lock_guard<std::mutex> guard(s.lock);
        o.pixels.assign(s.pixels.begin(), s.pixels.end());
    }
    o.state = stateText();
    o.fetched = fetched;
}

// The checker's findings, each as its place, kind and words.
std::vector<std::string> findings(CheckMode mode) {
    CheckOptions options(mode);
    options.transfer = fillLikeWget;
    std::vector<Finding> found;
    std::string error;
    check(checkPage("page.vek", options, found, error));
    // What this page fetched is no earlier page for the next run.
    std::error_code ignored;
    for (const std::filesystem::path& file : written) std::filesystem::remove(file, ignored);
    written.clear();
    std::vector<std::string> out;
    for (const Finding& f : found)
        out.push_back(std::to_string(f.line) + ":" + std::to_string(f.column) + " " +
                      std::to_string(f.kind) + " " + f.message);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    return makeFuzzArgumentsAbsolute(argc, argv);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    enterWorkingDirectory();
    const int steps = data[0] % kMostSteps;
    writeFile("page.vek", std::string(reinterpret_cast<const char*>(data) + 1,
                                      std::min(size - 1, kMostPageBytes)));
    setTransferFunction(fillLikeWget);
    useHeadless();
    openSurface(kWindowSize.width, kWindowSize.height);
    static Outcome walked, stepped;
    scrolled(steps, true, walked);
    scrolled(steps, false, stepped);
    check(walked == stepped);
    check(findings(CheckMode::OneLayout) == findings(CheckMode::FreshPasses));
    setTransferFunction(nullptr);
    return 0;
}

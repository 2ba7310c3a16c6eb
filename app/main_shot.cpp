// nuva-shot: renders a page exactly as the browser's window shows it, without
// a display, and writes the whole surface to a PNG file.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "actions/navigate.h"
#include "app/shared_folder.h"
#include "app/shot_warnings.h"
#include "app/user_folder.h"
#include "app/window_layout.h"
#include "base/sudden_exit.h"
#include "document/page_state.h"
#include "document/renderer.h"
#include "document/scroll_walk.h"
#include "gfx/font.h"
#include "gfx/headless.h"
#include "gfx/png.h"
#include "gfx/zoom.h"

namespace {
const char kUsage[] =
    "usage: nuva-shot [-S] [--zoom K] [--scroll ROWS | --jump ROWS] LOCATION OUT.png\n";

struct ShotOptions {
    bool large = false;
    enum { Top, Scroll, Jump } mode = Top;
    long rows = 0;
    int zoom = 0;  // 0 until --zoom is given
    std::string location, output;
};

bool parseRows(const std::string& text, long& rows) {
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    rows = std::strtol(text.c_str(), nullptr, 10);
    return true;
}

bool parseOptions(int argc, char** argv, ShotOptions& options) {
    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-S" || arg == "-s") {
            options.large = true;
        } else if ((arg == "--scroll" || arg == "--jump") && options.mode == ShotOptions::Top &&
                   i + 1 < argc) {
            options.mode = arg == "--scroll" ? ShotOptions::Scroll : ShotOptions::Jump;
            if (!parseRows(argv[++i], options.rows)) return false;
        } else if (arg == "--zoom" && options.zoom == 0 && i + 1 < argc) {
            options.zoom = parseZoom(argv[++i]);
            if (options.zoom == 0) return false;
        } else {
            break;
        }
    }
    if (argc - i != 2) return false;
    options.location = argv[i];
    options.output = argv[i + 1];
    return !options.output.empty();
}

// Moves down the page as the Down key does, leaving stale pixels as they
// are, with the positions on the way drawn from one layout of the page.
void scrollDown(long rows) {
    const int32_t last = int32_t(rows / kScrollStep * kScrollStep);
    if (last >= kScrollStep && page.atEnd == 0) walkScrollPositions(kScrollStep, last, {});
}
// Without a font every text would come out invisible, and a picture like
// that only misleads the page's author; say where a font can be had instead.
void reportNoFont() {
    std::error_code ec;
    std::string message = "nuva-shot: no font to draw with: SYS/FONT.DAT in " +
                          std::filesystem::current_path(ec).string() + " is missing or blank";
    const std::string assets = installedAssetsDir();
    if (!assets.empty() && std::filesystem::exists(assets + "/SYS/FONT.DAT", ec))
        message += " (copy the SYS folder from " + assets + ")";
    std::fprintf(stderr, "%s\n", message.c_str());
}
}  // namespace

int main(int argc, char** argv) {
    // A signal ends a transfer under way with the program.
    exitSuddenlyOnSignals();
    // A reader of the picture or the warnings that goes away makes a write
    // fail with a message, instead of ending the program without a word.
    signal(SIGPIPE, SIG_IGN);
    ShotOptions options;
    if (!parseOptions(argc, argv, options)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    useHeadless();
    loadFont();
    if (!fontHasGlyphs()) {
        reportNoFont();
        return 1;
    }
    // A browser open in the same folder keeps its fetched pages.
    claimFetchFiles();
    const WindowSize size = options.large ? kLargeWindowSize : kWindowSize;
    openSurface(size.width, size.height);
    drawWindowLayout();
    // The reasons go to standard error; the picture is the page alone.
    showPageFailures(false);
    warnIfPageUnreadable(options.location);
    startTransferWarnings();
    navigate(options.location);
    if (options.mode == ShotOptions::Scroll) scrollDown(options.rows);
    if (options.mode == ShotOptions::Jump) {
        page.scrollRow = int32_t(options.rows / kScrollStep * kScrollStep);
        renderPage();
    }
    endTransferWarnings();
    std::string error;
    const int zoom = std::max(options.zoom, 1);
    const bool written = options.output == "-"
                             ? writeSurfacePngTo(STDOUT_FILENO, "standard output", error, zoom)
                             : writeSurfacePng(options.output, error, zoom);
    if (!written) {
        // The error already names the file and the reason.
        std::fprintf(stderr, "nuva-shot: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

// nuva-shot: renders a page exactly as the browser's window shows it, without
// a display, and writes the whole surface to a PNG file, or the page window
// as text.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "actions/navigate.h"
#include "app/shared_folder.h"
#include "app/shot_options.h"
#include "app/shot_scroll.h"
#include "app/shot_warnings.h"
#include "app/start_location.h"
#include "app/text_view.h"
#include "app/user_folder.h"
#include "app/window_layout.h"
#include "base/output_file.h"
#include "base/process.h"
#include "base/sudden_exit.h"
#include "base/textfile.h"
#include "gfx/font.h"
#include "gfx/png.h"
#include "platform/headless.h"

namespace {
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

// nuva-shot draws from the NUVA folder a page belongs to, as nuva runs
// there for it (see placeOfStartPage), or from the one above the folder it
// was started in: its font is there, and the page's locations are read from
// there. The output keeps the name it was given from the start folder.
bool enterNuvaFolder(ShotOptions& options) {
    const StartPlace place = placeOfStartPage(options.location);
    std::string folder = place.folder;
    if (folder.empty() && !holdsSysFolder("")) folder = nuvaFolderOf("./page");
    if (folder.empty()) return true;
    std::error_code failed;
    if (options.output != "-")
        options.output = std::filesystem::absolute(options.output, failed).string();
    if (!failed) std::filesystem::current_path(folder, failed);
    if (failed) {
        std::fprintf(stderr, "nuva-shot: cannot use %s: %s\n", folder.c_str(),
                     failed.message().c_str());
        return false;
    }
    if (!place.folder.empty()) options.location = place.location;
    return true;
}

bool writeText(const std::string& output, const std::string& text, std::string& error) {
    const auto write = [&](int fd, std::string& message) {
        if (writeAllTo(fd, text)) return true;
        message = std::strerror(errno);
        return false;
    };
    if (output != "-") return writeOutputFile(output, write, error);
    std::string message;
    if (write(STDOUT_FILENO, message)) return true;
    error = "cannot write standard output: " + message;
    return false;
}

bool writeResult(const ShotOptions& options, std::string& error) {
    const int zoom = std::max(options.zoom, 1);
    const bool written =
        options.text
            ? writeText(options.output, options.whole ? wholePageTextView() : pageTextView(), error)
        : options.output == "-" ? writeSurfacePngTo(STDOUT_FILENO, "standard output", error, zoom)
                                : writeSurfacePng(options.output, error, zoom);
    if (!written && options.output == "-" && standardStreamWasClosed(STDOUT_FILENO))
        error = "cannot write standard output: it is closed";
    return written;
}
}  // namespace

int main(int argc, char** argv) {
    if (!openClosedStandardStreams()) return 1;
    // A signal ends a transfer under way with the program.
    exitSuddenlyOnSignals();
    // A reader of the picture or the warnings that goes away makes a write
    // fail with a message, instead of ending the program without a word.
    signal(SIGPIPE, SIG_IGN);
    ShotOptions options;
    const std::string problem = parseShotOptions(argc, argv, options);
    if (!problem.empty()) {
        std::fprintf(stderr, "nuva-shot: %s\n%s", problem.c_str(), kShotUsage);
        return 2;
    }
    if (!enterNuvaFolder(options)) return 1;
    removeLeftovers();
    useHeadless();
    if (options.text) keepGlyphRecord();
    loadFont();
    if (!fontHasGlyphs()) {
        reportNoFont();
        return 1;
    }
    // Fetched pages go to a folder of its own: a browser open in the same
    // folder keeps its own, and the author's SYS/ gets nothing left behind.
    claimPrivateFetchFiles();
    const WindowSize size = options.large ? kLargeWindowSize : kWindowSize;
    openSurface(size.width, size.height);
    drawWindowLayout();
    // The reasons go to standard error; the picture is the page alone.
    showPageFailures(false);
    warnIfPageUnreadable(options.location);
    startTransferWarnings();
    navigate(options.location);
    if (options.mode == ShotOptions::Scroll) scrollDown(options.rows);
    if (options.mode == ShotOptions::Jump) jumpTo(options.rows);
    endTransferWarnings();
    std::string error;
    if (!writeResult(options, error)) {
        // The error already names the file and the reason.
        std::fprintf(stderr, "nuva-shot: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

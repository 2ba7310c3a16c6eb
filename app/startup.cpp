#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "actions/history.h"
#include "actions/navigate.h"
#include "actions/save_folder.h"
#include "app/browser.h"
#include "app/problem_page.h"
#include "app/settings.h"
#include "app/shared_folder.h"
#include "app/start_location.h"
#include "app/user_folder.h"
#include "app/window_layout.h"
#include "base/process.h"
#include "base/strings.h"
#include "base/textfile.h"
#include "base/version.h"
#include "document/page_state.h"
#include "gfx/font.h"
#include "gfx/surface.h"
#include "net/transfer.h"

namespace {
// False, said on standard error, when standard output cannot take them.
bool printVersion() {
    const bool written =
        writeConsoleLine("NUVA " NUVA_VERSION) && writeConsoleLine("2026 NUVA developers") &&
        writeConsoleLine(
            "Font: X11 misc-fixed 5x8 by its X contributors, extended by NUVA developers");
    if (!written)
        std::fprintf(stderr, "nuva: cannot write standard output: %s\n",
                     standardStreamWasClosed(STDOUT_FILENO) ? "it is closed"
                                                            : std::strerror(errno));
    return written;
}

// A folder with SYS/ is a NUVA folder and runs as it always has; started
// anywhere else, NUVA runs in the user's own folder instead. A page given at
// start may name the NUVA folder to run in (placeOfStartPage).
FolderProblem enterNuvaFolder(const std::string& folder) {
    if (!folder.empty() && ::chdir(folder.c_str()) != 0) return enterUserFolder();
    if (!holdsSysFolder("")) return enterUserFolder();
    std::error_code ec;
    return checkSettingsFile(std::filesystem::current_path(ec).string());
}
}  // namespace

int browserMain(int argc, char** argv) {
    const StartRequest request = readCommandLine(argc, argv);
    if (request.version) return printVersion() ? 0 : 1;
    // Taken from the folder NUVA was started in, before it moves anywhere.
    const StartPlace place = placeOfStartPage(request.location);
    const FolderProblem problem = enterNuvaFolder(place.folder);
    removeLeftovers();
    const std::string assets = drawingAssets(problem);
    loadFont(assets + "/FONT.DAT");
    claimFetchFiles();
    page.homeLocation = readHomeSetting();
    std::string first = place.location.empty() ? page.homeLocation : place.location;
    if (!problem.what.empty()) {
        std::fprintf(stderr, "nuva: %s\n", describeProblem(problem).c_str());
        if (!problem.canEnter) refuseSaving(problem.what);
        // What is wrong comes first; Back then leads to the page asked for.
        page.location = place.location;
        first = writeProblemPage(problem, page.homeLocation);
        // With no home of its own, Home comes back to what is wrong.
        if (page.homeLocation.empty()) page.homeLocation = first;
    }
    keepHistory(savingRefused().empty() && runsInOwnFolder());
    const WindowSize size = request.large ? kLargeWindowSize : kWindowSize;
    openSurface(size.width, size.height);
    drawWindowLayout(assets);
    // Escape, however brief, stops the transfer under way.
    setTransferStopQuery(stopRequested);
    // A key pressed while a transfer holds the window does nothing.
    setTransferHold(holdBackKeys);
    navigate(first);
    runEventLoop();
    writeOpenedPages();
    return 0;
}

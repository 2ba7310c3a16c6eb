// Runs the renderer over a page at every scroll position the Down key can
// reach, with the checker listening, inside a private working directory.
#include "check/check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "base/temporary_files.h"
#include "base/textfile.h"
#include "check/check_internal.h"
#include "document/geometry.h"
#include "document/pass_layout.h"
#include "document/renderer.h"
#include "document/scroll_walk.h"
#include "gfx/font.h"
#include "net/transfer.h"
#include "platform/headless.h"

namespace {

// A fragment the checker never fetches reads as the browser reads an
// unreachable one: wget has left an empty output file behind.
void emptyTransfer(const std::string& outputName, const std::string&) {
    FileHandle h;
    openFile(h, outputName, FileMode::Output);
    closeFile(h);
}

// What a layout's own notes had made of the pass it is, while a
// position's pass taken up from it is listened to.
struct LayoutsPass {
    int64_t line = 0;
    std::string_view lineText;
    int64_t fieldLine[kFormCount + 1][kFieldsPerForm + 1] = {};
    int64_t submitLine[kFormCount + 1] = {};
    int32_t recordStartX = 0;
};

// What the watcher and the walk's hooks work on, for the length of one
// checkPage.
struct PageCheck {
    CheckRun& run;
    const CheckOptions& options;
    int64_t pageBytes = 0;
    // Whether the page has a field record ('?'), the only record whose check
    // reads pixels that text draws (the field's frame under the row above).
    bool pageHasFields = false;
    // Whether the pass being listened to reached its position's first row: a
    // pass at a position the page now ends above (a fragment slot taken lower
    // down emptied an include above) draws nothing, and neither does any after
    // it, so the Down key finds nothing new there.
    bool positionReached = false;
    LayoutsPass layoutsPass;
};

void startPass(PageCheck& check, int32_t position) {
    check.positionReached = false;
    check.run.position = position;
    check.run.deadLinkSeen = false;
    check.run.cutShort = false;
}

void watch(const PassEvent& event, void* context) {
    PageCheck& check = *static_cast<PageCheck*>(context);
    if (event.note == PassNote::NewRow && event.layout.row == check.run.position)
        check.positionReached = true;
    takeNote(check.run, event);
}

void positionStarts(int32_t position, void* context) {
    PageCheck& check = *static_cast<PageCheck*>(context);
    CheckRun& run = check.run;
    LayoutsPass& layoutsPass = check.layoutsPass;
    layoutsPass.line = run.line;
    layoutsPass.lineText = run.lineText;
    layoutsPass.recordStartX = run.recordStartX;
    std::copy(&run.fieldLine[0][0], &run.fieldLine[0][0] + sizeof run.fieldLine / sizeof(int64_t),
              &layoutsPass.fieldLine[0][0]);
    std::copy(run.submitLine, run.submitLine + kFormCount + 1, layoutsPass.submitLine);
    startPass(check, position);
}

bool positionEnds(int32_t, int64_t bytesLaidOut, void* context) {
    PageCheck& check = *static_cast<PageCheck*>(context);
    CheckRun& run = check.run;
    const LayoutsPass& layoutsPass = check.layoutsPass;
    const bool reached = check.positionReached;
    finishPassNotes(run);
    run.line = layoutsPass.line;
    run.lineText = layoutsPass.lineText;
    run.recordStartX = layoutsPass.recordStartX;
    std::copy(&layoutsPass.fieldLine[0][0],
              &layoutsPass.fieldLine[0][0] + sizeof run.fieldLine / sizeof(int64_t),
              &run.fieldLine[0][0]);
    std::copy(layoutsPass.submitLine, layoutsPass.submitLine + kFormCount + 1, run.submitLine);
    startPass(check, -1);
    if (check.options.progress)
        check.options.progress(bytesLaidOut, check.pageBytes, check.options.progressContext);
    return reached;
}

void checkOneLayout(PageCheck& check) {
    ScrollWalk walk;
    walk.watcher = {watch, &check};
    walk.passStarts = positionStarts;
    walk.passEnds = positionEnds;
    // Each layout reads the page from its first line.
    walk.layoutStarts = [](void* context) { static_cast<PageCheck*>(context)->run.line = 0; };
    walk.context = &check;
    startPass(check, -1);
    walkScrollPositions(0, INT32_MAX - kScrollStep, walk);
}

void checkFreshPasses(PageCheck& check) {
    setPassWatcher({watch, &check});
    for (int32_t position = 0;; position += kScrollStep) {
        startPass(check, position);
        check.run.line = 0;
        page.scrollRow = position;
        renderPage();
        finishPassNotes(check.run);
        if (page.atEnd == 1 || !check.positionReached) break;
    }
    setPassWatcher({});
}

// Reads the raw bytes once: whether the page can be read at all, and where a
// Ctrl-Z ends what the browser reads of it.
bool scanBytes(const std::string& path, PageCheck& check, std::string& error) {
    CheckRun& run = check.run;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat info;
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        error = std::string("cannot read: ") + std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        error = "cannot read: not a regular file";
        return false;
    }
    check.pageBytes = info.st_size;
    bool& pageHasFields = check.pageHasFields;
    pageHasFields = false;
    int64_t line = 1, offset = 0, lineStart = 0;
    char block[65536], before = '\n';
    for (ssize_t n; (n = ::read(fd, block, sizeof block)) > 0; offset += n, before = block[n - 1]) {
        const char* stop = static_cast<const char*>(std::memchr(block, 26, size_t(n)));
        const char* end = stop ? stop : block + n;
        for (const char* p = block;
             !pageHasFields && (p = static_cast<const char*>(std::memchr(p, '?', size_t(end - p))));
             ++p)
            pageHasFields = (p == block ? before : p[-1]) == '\n';
        for (const char* p = block;
             (p = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p))));) {
            ++line;
            lineStart = offset + (++p - block);
        }
        if (!stop) continue;
        if (offset + (stop - block) + 1 < info.st_size)
            report(run, line, kCtrlZ,
                   "a Ctrl-Z (byte 26) ends the page for the browser: nothing after it is read",
                   offset + (stop - block) - lineStart + 1);
        break;
    }
    ::close(fd);
    return true;
}

// A font for telling where ink falls, not for looking at: each glyph that
// draws anything lights its first cell, so that a row's pixels show which
// of its character cells hold writing. Blank ones (space, 255) light none.
bool writeInkFont(std::string& error) {
    std::string blank, lit = "1\n", fields;
    for (int cell = 0; cell < 48; ++cell) blank += "0\n";
    lit += blank.substr(2);
    fields.reserve(blank.size() * 255);
    for (int c = 1; c < 256; ++c) fields += c != ' ' && c != 255 ? lit : blank;
    std::ofstream out("SYS/FONT.DAT", std::ios::binary);
    const bool written = bool(out << fields) && bool(out.flush());
    if (!written) error = "cannot write the checker's font in its temporary directory";
    return written;
}

// Text is drawn only for a page whose checks read its pixels, in the ink
// font, written and read once a run (unless someone loaded another since).
bool drawTextIfRead(bool pageHasFields, std::string& error) {
    setGlyphsDrawn(pageHasFields);
    if (!pageHasFields) return true;
    static bool written = false;
    static uint64_t loaded = 0;
    if (!written && !(written = writeInkFont(error))) return false;
    if (loaded == 0 || loaded != fontLoads()) {
        loadFont();
        loaded = fontLoads();
    }
    return true;
}

}  // namespace

std::string checkingFolder(std::string& error) {
    const std::string& folder = privateFolder();
    if (folder.empty())
        error = std::string("cannot make a temporary directory: ") + std::strerror(errno);
    return folder;
}

bool enterCheckingFolder(EnteredDirectory& entered, std::string& error) {
    const std::string folder = checkingFolder(error);
    if (folder.empty()) return false;
    std::error_code failed;
    std::filesystem::create_directory(folder + "/SYS", failed);
    if (failed) {
        error = "cannot use " + folder + ": " + failed.message();
        return false;
    }
    return entered.enter(folder, error);
}

bool checkPage(const std::string& path, const CheckOptions& checkOptions,
               std::vector<Finding>& findings, std::string& error, RemoteTargets* remote) {
    CheckRun run;
    const std::string file = std::filesystem::absolute(path).lexically_normal().string();
    std::error_code failed;
    const std::filesystem::path root = std::filesystem::absolute(
        std::filesystem::path(checkOptions.root.empty() ? "." : checkOptions.root), failed);
    run.root = root.lexically_normal().string();
    if (run.root.size() > 1 && run.root.back() == '/') run.root.pop_back();
    run.rootShown = checkOptions.root.empty() ? "the current folder" : checkOptions.root;
    run.pageFolder = std::filesystem::path(file).parent_path().string();
    run.remote = remote;
    run.publishedAt = checkOptions.publishedAt;
    run.served = checkOptions.served;
    PageCheck check{run, checkOptions, 0, false, false, {}};
    if (!scanBytes(file, check, error) || !scanEmptyLines(file, run, error)) return false;
    // One private folder serves every page of a run: making and removing
    // one a page costs more than a small page's whole check on a busy disk.
    // It goes when the program ends.
    EnteredDirectory directory;
    if (!enterCheckingFolder(directory, error)) return false;
    if (!drawTextIfRead(check.pageHasFields, error)) return false;

    useHeadless();
    openSurface(kWindowSize.width, kWindowSize.height);
    clearPageState();
    resetForNavigation();
    page.location = file;
    // Fragments are fetched as the browser fetches them only when asked to
    // (nuva-check --remote), so that what their first line shows is checked.
    setTransferFunction(checkOptions.transfer         ? checkOptions.transfer
                        : checkOptions.fetchFragments ? nullptr
                                                      : emptyTransfer);
    if (checkOptions.mode == CheckMode::OneLayout) {
        checkOneLayout(check);
    } else {
        checkFreshPasses(check);
    }
    setTransferFunction(nullptr);
    setGlyphsDrawn(true);

    finishPageNotes(run);
    countColumnsInCharacters(file, run.findings, remote);
    sortFindings(run.findings);
    findings = std::move(run.findings);
    return true;
}

void sortFindings(std::vector<Finding>& findings) {
    std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
        return a.line != b.line ? a.line < b.line : a.kind < b.kind;
    });
}

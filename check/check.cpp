// Runs the renderer over a page at every scroll position the Down key can
// reach, with the checker listening, inside a private working directory.
#include "check/check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "base/textfile.h"
#include "check/check_internal.h"
#include "document/pass_layout.h"
#include "document/renderer.h"
#include "gfx/headless.h"
#include "net/transfer.h"

namespace {

// The watcher is a plain function, so what it works on lives here, for the
// length of one checkPage.
CheckRun* current = nullptr;

// Branching: the process that lays the whole page out (the walker) and the
// copy of it that draws one scroll position (a branch).
bool branching = false;
bool inBranch = false;
int branchResults = -1;         // the branch's end of the pipe to the walker
size_t branchFirstFinding = 0;  // findings from here on are the branch's own
int32_t nextPosition = 0;       // the next scroll row the Down key reaches
bool pageEnded = false;         // a pass has reported atEnd: no more positions
std::string branchFailure;

// A fragment the checker never fetches reads as the browser reads an
// unreachable one: wget has left an empty output file behind.
void emptyTransfer(const std::string& outputName, const std::string&) {
    FileHandle h;
    openFile(h, outputName, FileMode::Output);
    closeFile(h);
}

void startPass(CheckRun& run, int32_t position) {
    run.position = position;
    run.deadLinkSeen = false;
    run.cutShort = false;
}

// A branch's results, one per line: its atEnd, the lines the first window
// read, the usable field and submit lines, and its own findings (whose
// messages never hold a line end: payloads are shown through `quoted`).
std::string branchReport(const CheckRun& run) {
    std::string out = "A " + std::to_string(page.atEnd) + "\n";
    out += "W " + std::to_string(run.firstWindowLines) + "\n";
    for (int64_t line : run.usable) out += "U " + std::to_string(line) + "\n";
    for (size_t i = branchFirstFinding; i < run.findings.size(); ++i) {
        const Finding& f = run.findings[i];
        out += "F " + std::to_string(f.line) + " " + std::to_string(f.kind) + " " + f.message + "\n";
    }
    return out;
}

void takeBranchReport(CheckRun& run, const std::string& text) {
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        char* rest = nullptr;
        const long long a = std::strtoll(line.c_str() + 2, &rest, 10);
        if (line[0] == 'A') pageEnded = a == 1;
        if (line[0] == 'W') run.firstWindowLines = a;
        if (line[0] == 'U') run.usable.insert(a);
        if (line[0] == 'F') {
            const long kind = std::strtol(rest, &rest, 10);
            report(run, a, FindingKind(kind), std::string(rest + 1));
        }
    }
}

std::string readAll(int fd) {
    std::string text;
    char block[4096];
    for (;;) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return text;
        text.append(block, size_t(n));
    }
}

// Called when the walker's layout reaches a scroll position: a copy of the
// process draws the window from here, exactly as a pass with that scrollRow
// would, since everything above it was laid out the same way.
void branchAt(const PassLayout& pass) {
    if (pass.drawing || pass.row != nextPosition || pageEnded) return;
    int fds[2];
    std::fflush(nullptr);
    if (::pipe(fds) != 0) {
        branchFailure = std::string("cannot make a pipe: ") + std::strerror(errno);
        pageEnded = true;
        return;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        inBranch = true;
        branchResults = fds[1];
        branchFirstFinding = current->findings.size();
        startPass(*current, pass.row);
        page.scrollRow = pass.row;  // so that startOrStopDrawing, next, starts drawing
        return;
    }
    ::close(fds[1]);
    if (child < 0) {
        branchFailure = std::string("cannot fork: ") + std::strerror(errno);
        ::close(fds[0]);
        pageEnded = true;
        return;
    }
    const std::string results = readAll(fds[0]);
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        branchFailure = "the pass at scroll row " + std::to_string(pass.row) + " failed";
        pageEnded = true;
        return;
    }
    takeBranchReport(*current, results);
    nextPosition += kScrollStep;
}

void watch(const PassEvent& event) {
    if (event.note == PassNote::NewRow && branching && !inBranch) branchAt(event.layout);
    takeNote(*current, event);
}

void checkBranching(CheckRun& run) {
    branching = true;
    inBranch = false;
    nextPosition = 0;
    pageEnded = false;
    branchFailure.clear();
    startPass(run, -1);
    page.scrollRow = INT32_MAX;  // the walker itself never draws
    renderPage();
    if (inBranch) {
        finishPassNotes(run);
        _exit(writeAllTo(branchResults, branchReport(run)) ? 0 : 1);
    }
    branching = false;
}

void checkFreshPasses(CheckRun& run) {
    for (int32_t position = 0;; position += kScrollStep) {
        startPass(run, position);
        run.line = 0;
        page.scrollRow = position;
        renderPage();
        finishPassNotes(run);
        if (page.atEnd == 1) return;
    }
}

// Reads the raw bytes once: whether the page can be read at all, and where a
// Ctrl-Z ends what the browser reads of it.
bool scanBytes(const std::string& path, CheckRun& run, std::string& error) {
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
    int64_t line = 1, offset = 0;
    char block[65536];
    for (ssize_t n; (n = ::read(fd, block, sizeof block)) > 0; offset += n) {
        const char* stop = static_cast<const char*>(std::memchr(block, 26, size_t(n)));
        line += std::count(static_cast<const char*>(block), stop ? stop : block + n, '\n');
        if (!stop) continue;
        if (offset + (stop - block) + 1 < info.st_size)
            report(run, line, kCtrlZ,
                   "a Ctrl-Z (byte 26) ends the page for the browser: nothing after it is read");
        break;
    }
    ::close(fd);
    return true;
}

// The checker's own working directory, with an empty SYS/ for the fragment
// files, so that nothing is written beside the page or in the user's SYS/.
class PrivateDirectory {
public:
    bool enter(std::string& error) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/nuva-check-XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            error = std::string("cannot make a temporary directory: ") + std::strerror(errno);
            return false;
        }
        path_ = pattern;
        std::error_code failed;
        previous_ = std::filesystem::current_path(failed);
        std::filesystem::create_directory(path_ + "/SYS", failed);
        if (!failed) std::filesystem::current_path(path_, failed);
        if (failed) error = "cannot use " + path_ + ": " + failed.message();
        return !failed;
    }
    ~PrivateDirectory() {
        std::error_code ignored;
        if (!previous_.empty()) std::filesystem::current_path(previous_, ignored);
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }

private:
    std::string path_;
    std::filesystem::path previous_;
};

}  // namespace

bool checkPage(const std::string& path, CheckMode mode, std::vector<Finding>& findings,
               std::string& error) {
    CheckRun run;
    const std::string file = std::filesystem::absolute(path).string();
    if (!scanBytes(file, run, error)) return false;
    PrivateDirectory directory;
    if (!directory.enter(error)) return false;

    useHeadless();
    openSurface(495, 430);
    clearPageState();
    resetForNavigation();
    page.location = file;
    current = &run;
    setTransferFunction(emptyTransfer);
    setPassWatcher(watch);
    if (mode == CheckMode::Branching) {
        checkBranching(run);
    } else {
        checkFreshPasses(run);
    }
    setPassWatcher(nullptr);
    setTransferFunction(nullptr);
    current = nullptr;
    if (!branchFailure.empty()) {
        error = branchFailure;
        return false;
    }

    finishPageNotes(run);
    std::stable_sort(run.findings.begin(), run.findings.end(),
                     [](const Finding& a, const Finding& b) {
                         return a.line != b.line ? a.line < b.line : a.kind < b.kind;
                     });
    findings = std::move(run.findings);
    return true;
}

// nuva-check: tells a page's author, by file and line, what the browser will
// do with the page that they probably did not mean, like a compiler's
// warnings. Exit status 0 when nothing was found, 1 when anything was (or a
// page could not be read), 2 for bad arguments.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/timer.h"
#include "check/check.h"

namespace {
const char kUsage[] = "usage: nuva-check [--fresh-passes] PAGE...\n";

// A check that takes more than a moment says how far it has come, on a
// terminal only, on one line of standard error that it rubs out when done:
// what goes to a file or a pipe stays the findings alone.
constexpr double kQuietSeconds = 1.5;
struct Progress {
    bool onTerminal = false;
    const char* page = "";
    double started = 0;
    int shown = -1;  // the percentage on screen, -1 none
};
Progress progress;

void showProgress(int64_t done, int64_t total) {
    if (monotonicSeconds() - progress.started < kQuietSeconds || total <= 0) return;
    const int percent = int(done * 100 / total);
    if (percent == progress.shown) return;
    progress.shown = percent;
    std::fprintf(stderr, "\rnuva-check: %s: %d%% laid out", progress.page, percent);
}

void startProgress(const char* page) {
    progress.page = page;
    progress.started = monotonicSeconds();
    progress.shown = -1;
}

void endProgress() {
    if (progress.shown >= 0) std::fputs("\r\033[K", stderr);
    progress.shown = -1;
}
}  // namespace

int main(int argc, char** argv) {
    CheckOptions options;
    int first = 1;
    if (first < argc && std::string(argv[first]) == "--fresh-passes") {
        options.mode = CheckMode::FreshPasses;
        ++first;
    }
    // A page whose name begins with "-" is given as ./-name.
    bool bad = first == argc;
    for (int i = first; i < argc; ++i) bad = bad || argv[i][0] == '-' || argv[i][0] == '\0';
    if (bad) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    progress.onTerminal = ::isatty(STDERR_FILENO) == 1;
    if (progress.onTerminal) options.progress = showProgress;
    int status = 0;
    for (int i = first; i < argc; ++i) {
        std::vector<Finding> findings;
        std::string error;
        startProgress(argv[i]);
        const bool checked = checkPage(argv[i], options, findings, error);
        endProgress();
        if (!checked) {
            std::fprintf(stderr, "nuva-check: %s: %s\n", argv[i], error.c_str());
            status = 1;
            continue;
        }
        for (const Finding& f : findings)
            std::printf("%s:%lld: warning: %s\n", argv[i], static_cast<long long>(f.line),
                        f.message.c_str());
        if (!findings.empty()) status = 1;
    }
    return status;
}

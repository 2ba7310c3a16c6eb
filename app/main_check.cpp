// nuva-check: tells a page's author, by file and line, what the browser will
// do with the page that they probably did not mean, like a compiler's
// warnings; a folder stands for every page below it. Exit status 0 when
// nothing was found, 1 when anything was (or a page could not be read), 2
// for bad arguments.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/timer.h"
#include "check/check.h"

namespace {
const char kUsage[] =
    "usage: nuva-check [--fresh-passes] [--remote] [--root DIR] [--published-at URL] "
    "PAGE|DIR|URL...\n";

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

void printFindings(const std::string& page, const std::vector<Finding>& findings) {
    for (const Finding& f : findings)
        std::printf("%s:%lld:%lld: warning: %s\n", page.c_str(), static_cast<long long>(f.line),
                    static_cast<long long>(f.column), f.message.c_str());
    // What follows on standard error (a page that cannot be read, the
    // count) comes after these also when both go to one pipe.
    std::fflush(stdout);
}

struct Arguments {
    CheckOptions options;
    bool rootGiven = false;
    bool remote = false;
    std::vector<std::string> pages;
    bool folderGiven = false;
    bool unreadFolder = false;
};

// Every *.vek file below a folder, in byte order of their names, so that
// a site gives the same report every time.
// False when part of the folder could not be read (said on standard error).
bool addPagesBelow(const std::string& folder, std::vector<std::string>& pages) {
    std::vector<std::string> found;
    std::error_code failed;
    std::filesystem::recursive_directory_iterator walk(
        folder, std::filesystem::directory_options::skip_permission_denied, failed),
        end;
    for (; !failed && walk != end; walk.increment(failed)) {
        const std::filesystem::path& p = walk->path();
        std::error_code notAFile;
        if (p.extension() == ".vek" && walk->is_regular_file(notAFile)) found.push_back(p.string());
    }
    if (failed)
        std::fprintf(stderr, "nuva-check: %s: %s\n", folder.c_str(), failed.message().c_str());
    std::sort(found.begin(), found.end());
    pages.insert(pages.end(), found.begin(), found.end());
    return !failed;
}

bool parseArguments(int argc, char** argv, Arguments& args) {
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        const std::string option = argv[i];
        if (option == "--fresh-passes") {
            args.options.mode = CheckMode::FreshPasses;
        } else if (option == "--remote") {
            args.remote = true;
        } else if (option == "--root" && i + 1 < argc && argv[i + 1][0] != '\0') {
            args.options.root = argv[++i];
            args.rootGiven = true;
        } else if (option == "--published-at" && i + 1 < argc &&
                   std::strncmp(argv[i + 1], "http://", 7) == 0 && argv[i + 1][7] != '\0') {
            args.options.publishedAt = argv[++i];
            if (args.options.publishedAt.back() != '/') args.options.publishedAt += '/';
        } else {
            return false;
        }
    }
    // A page whose name begins with "-" is given as ./-name.
    if (i == argc) return false;
    for (; i < argc; ++i) {
        if (argv[i][0] == '-' || argv[i][0] == '\0') return false;
        std::error_code failed;
        if (std::strncmp(argv[i], "http://", 7) == 0) {
            args.pages.push_back(argv[i]);
        } else if (std::filesystem::is_directory(argv[i], failed)) {
            args.folderGiven = true;
            if (!addPagesBelow(argv[i], args.pages)) args.unreadFolder = true;
        } else {
            args.pages.push_back(argv[i]);
        }
    }
    return true;
}

struct PageResult {
    bool checked = false;
    std::vector<Finding> findings;
};

// The remote targets of every page, each asked for once, as findings on
// the lines that name them.
bool addRemoteFindings(const std::vector<RemoteTargets>& remote, std::vector<PageResult>& results) {
    std::set<std::string> distinct;
    for (const RemoteTargets& page : remote)
        for (const auto& entry : page) distinct.insert(entry.first);
    std::map<std::string, std::string> failures;
    std::string error;
    if (!probeRemoteTargets({distinct.begin(), distinct.end()}, failures, error)) {
        std::fprintf(stderr, "nuva-check: cannot check remote targets: %s\n", error.c_str());
        return false;
    }
    for (size_t p = 0; p < remote.size(); ++p) {
        std::vector<Finding>& findings = results[p].findings;
        for (const auto& [target, lines] : remote[p]) {
            const auto failed = failures.find(target);
            if (failed == failures.end()) continue;
            for (const auto& place : lines)
                findings.push_back(remoteFinding(place, target, failed->second));
        }
        sortFindings(findings);
    }
    return true;
}

// The options for one page: a served page is fetched and read as served
// from its own folder; a local one is read from the folder the browser
// will run in, said once on standard error when it is not the current one.
bool optionsFor(const Arguments& args, const std::string& name, CheckOptions& options,
                std::string& file, std::string& error) {
    options = args.options;
    file = name;
    if (name.rfind("http://", 0) == 0) {
        options.publishedAt = folderOfLocation(name);
        options.served = true;
        return fetchServedPage(name, file, error);
    }
    if (args.rootGiven) return true;
    static std::set<std::string> told;
    std::error_code failed;
    const std::filesystem::path here = std::filesystem::current_path(failed);
    const std::string root = siteRootOf(name);
    if (root.empty() || failed || std::filesystem::path(root) == here) {
        options.root.clear();
        return true;
    }
    options.root = std::filesystem::path(root).lexically_relative(here).string();
    if (options.root.empty()) options.root = root;
    if (told.insert(root).second) {
        std::fflush(stdout);
        std::fprintf(stderr,
                     "nuva-check: locations are read from %s, the folder that holds SYS/ "
                     "(where the browser runs)\n",
                     options.root.c_str());
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Arguments args;
    if (!parseArguments(argc, argv, args)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    progress.onTerminal = ::isatty(STDERR_FILENO) == 1;
    if (progress.onTerminal) args.options.progress = showProgress;
    std::vector<PageResult> results(args.pages.size());
    std::vector<RemoteTargets> remote(args.remote ? args.pages.size() : 0);
    int status = args.unreadFolder ? 1 : 0;
    for (size_t i = 0; i < args.pages.size(); ++i) {
        const std::string& name = args.pages[i];
        std::string error, file;
        CheckOptions options;
        startProgress(name.c_str());
        results[i].checked = optionsFor(args, name, options, file, error) &&
                             checkPage(file, options, results[i].findings, error,
                                       args.remote ? &remote[i] : nullptr);
        endProgress();
        if (!results[i].checked) {
            std::fprintf(stderr, "nuva-check: %s: %s\n", name.c_str(), error.c_str());
            status = 1;
        }
        // Without remote targets to wait for, each page is told at once.
        if (!args.remote) printFindings(name, results[i].findings);
    }
    if (args.remote) {
        if (!addRemoteFindings(remote, results)) status = 1;
        for (size_t i = 0; i < args.pages.size(); ++i)
            printFindings(args.pages[i], results[i].findings);
    }
    size_t findings = 0;
    for (const PageResult& r : results) findings += r.findings.size();
    if (findings > 0) status = 1;
    if (args.folderGiven)
        std::fprintf(stderr, "nuva-check: %zu page%s, %zu finding%s\n", args.pages.size(),
                     args.pages.size() == 1 ? "" : "s", findings, findings == 1 ? "" : "s");
    return status;
}

// nuva-check: tells a page's author, by file and line, what the browser will
// do with the page that they probably did not mean, like a compiler's
// warnings; a folder stands for every page below it. Exit status 0 when
// nothing was found, 1 when anything was (or a page could not be read), 2
// for bad arguments.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/shared_folder.h"
#include "base/folders.h"
#include "base/process.h"
#include "base/strings.h"
#include "base/sudden_exit.h"
#include "base/timer.h"
#include "check/check.h"
#include "net/transfer.h"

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
    int shown = -1;           // the percentage on screen, -1 none
    bool countShown = false;  // a folder's count of pages is on screen
    double countShownAt = 0;
};

// A folder's pages are counted on the terminal as they are checked, a few
// times a second, from the first: thousands of small pages take seconds
// where no one page does.
void showPageCount(Progress& progress, size_t done, size_t total) {
    const double now = monotonicSeconds();
    if (progress.countShown && now - progress.countShownAt < 0.1) return;
    progress.countShownAt = now;
    progress.countShown = true;
    std::fprintf(stderr, "\rnuva-check: %zu of %zu pages checked\033[K", done, total);
}

void clearPageCount(Progress& progress) {
    if (progress.countShown) std::fputs("\r\033[K", stderr);
    progress.countShown = false;
}

void showProgress(int64_t done, int64_t total, void* context) {
    Progress& progress = *static_cast<Progress*>(context);
    if (monotonicSeconds() - progress.started < kQuietSeconds || total <= 0) return;
    const int percent = int(done * 100 / total);
    if (percent == progress.shown) return;
    if (progress.shown < 0) clearPageCount(progress);
    progress.shown = percent;
    std::fprintf(stderr, "\rnuva-check: %s: %d%% laid out", controlsEscaped(progress.page).c_str(),
                 percent);
}

void startProgress(Progress& progress, const char* page) {
    progress.page = page;
    progress.started = monotonicSeconds();
    progress.shown = -1;
}

void endProgress(Progress& progress) {
    if (progress.shown >= 0) std::fputs("\r\033[K", stderr);
    progress.shown = -1;
}

// Names and messages, which hold a page's text and what a server said, are
// written with their control characters escaped: a file name holding an
// escape sequence must not take over the reader's terminal.
void printFindings(const std::string& page, const std::vector<Finding>& findings) {
    for (const Finding& f : findings)
        std::printf("%s:%lld:%lld: warning: %s\n", controlsEscaped(page).c_str(),
                    static_cast<long long>(f.line), static_cast<long long>(f.column),
                    controlsEscaped(f.message).c_str());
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

// A page file by its name: ".vek" in any case, as a server or an editor on
// another system may have written it (INDEX.VEK).
bool isPageName(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".vek";
}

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
        if (isPageName(p) && walk->is_regular_file(notAFile)) found.push_back(p.string());
    }
    if (failed)
        std::fprintf(stderr, "nuva-check: %s: %s\n", controlsEscaped(folder).c_str(),
                     failed.message().c_str());
    std::sort(found.begin(), found.end());
    pages.insert(pages.end(), found.begin(), found.end());
    return !failed;
}

std::string quotedArgument(const char* text) { return "\"" + controlsEscaped(text) + "\""; }

// The option at argv[i] into `args`, moving i past its value; "" when it is
// understood, else what is wrong, naming the option and what it takes.
std::string parseOption(int argc, char** argv, int& i, Arguments& args) {
    const std::string option = argv[i];
    if (option == "--fresh-passes") {
        args.options.mode = CheckMode::FreshPasses;
        return "";
    }
    if (option == "--remote") {
        args.remote = true;
        return "";
    }
    if (option != "--root" && option != "--published-at")
        return "unknown option " + quotedArgument(argv[i]);
    const std::string takes = option == "--root"
                                  ? " takes the folder NUVA will run in (the one that holds SYS/)"
                                  : " takes the http:// location the site will be served from";
    if (i + 1 >= argc || argv[i + 1][0] == '\0') return option + takes + ", and none is given";
    const char* value = argv[++i];
    if (option == "--root") {
        std::error_code failed;
        if (!std::filesystem::exists(value, failed))
            return option + takes + "; " + quotedArgument(value) + " does not exist";
        if (!std::filesystem::is_directory(value, failed))
            return option + takes + "; " + quotedArgument(value) + " is not a folder";
        args.options.root = value;
        args.rootGiven = true;
        return "";
    }
    if (!isRemote(value) || value[7] == '\0')
        return option + takes + " (starting with \"http://\" in lower case, and a server), not " +
               quotedArgument(value);
    args.options.publishedAt = value;
    if (args.options.publishedAt.back() != '/') args.options.publishedAt += '/';
    return "";
}

std::string parseArguments(int argc, char** argv, Arguments& args) {
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        const std::string problem = parseOption(argc, argv, i, args);
        if (!problem.empty()) return problem;
    }
    // A page whose name begins with "-" is given as ./-name.
    if (i == argc) return "no page, folder or http:// location to check is given";
    for (; i < argc; ++i) {
        if (argv[i][0] == '\0') return "a page's name is empty";
        if (argv[i][0] == '-')
            return "options come before the pages: " + quotedArgument(argv[i]) +
                   " follows a page (a page whose name begins with \"-\" is given as ./" +
                   controlsEscaped(argv[i]) + ")";
        std::error_code failed;
        if (isRemote(argv[i])) {
            args.pages.push_back(argv[i]);
        } else if (std::filesystem::is_directory(argv[i], failed)) {
            args.folderGiven = true;
            if (!addPagesBelow(argv[i], args.pages)) args.unreadFolder = true;
        } else {
            args.pages.push_back(argv[i]);
        }
    }
    return "";
}

// The remote targets of every page, each asked for once, as findings on
// the lines that name them.
bool addRemoteFindings(const std::vector<RemoteTargets>& remote,
                       std::vector<std::vector<Finding>>& findingsOf) {
    std::set<std::string> distinct;
    for (const RemoteTargets& page : remote)
        for (const auto& entry : page) distinct.insert(entry.first);
    std::map<std::string, std::string> failures;
    std::string error;
    if (!probeRemoteTargets({distinct.begin(), distinct.end()}, failures, error)) {
        std::fprintf(stderr, "nuva-check: cannot check remote targets: %s\n",
                     controlsEscaped(error).c_str());
        return false;
    }
    for (size_t p = 0; p < remote.size(); ++p) {
        std::vector<Finding>& findings = findingsOf[p];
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
    if (isRemote(name)) {
        options.publishedAt = folderOfLocation(name);
        options.served = true;
        return fetchServedPage(name, file, error);
    }
    if (args.rootGiven) return true;
    static std::set<std::string> told;
    std::error_code failed;
    const std::filesystem::path here = std::filesystem::current_path(failed);
    const std::string root = nuvaFolderOf(name);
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
                     controlsEscaped(options.root).c_str());
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (!openClosedStandardStreams()) return 1;
    // A signal ends the probes under way with the program, and removes
    // their temporary folders.
    exitSuddenlyOnSignals();
    Arguments args;
    const std::string problem = parseArguments(argc, argv, args);
    if (!problem.empty()) {
        std::fprintf(stderr, "nuva-check: %s\n%s", problem.c_str(), kUsage);
        return 2;
    }
    args.options.fetchFragments = args.remote;
    removeLeftovers();
    Progress progress;
    progress.onTerminal = ::isatty(STDERR_FILENO) == 1;
    if (progress.onTerminal) {
        args.options.progress = showProgress;
        args.options.progressContext = &progress;
    }
    std::vector<std::vector<Finding>> findingsOf(args.pages.size());
    std::vector<RemoteTargets> remote(args.remote ? args.pages.size() : 0);
    int status = args.unreadFolder ? 1 : 0;
    for (size_t i = 0; i < args.pages.size(); ++i) {
        const std::string& name = args.pages[i];
        std::string error, file;
        CheckOptions options;
        if (progress.onTerminal && args.folderGiven) showPageCount(progress, i, args.pages.size());
        startProgress(progress, name.c_str());
        const bool checked =
            optionsFor(args, name, options, file, error) &&
            checkPage(file, options, findingsOf[i], error, args.remote ? &remote[i] : nullptr);
        endProgress(progress);
        if (!checked || (!args.remote && !findingsOf[i].empty())) clearPageCount(progress);
        if (!checked) {
            std::fprintf(stderr, "nuva-check: %s: %s\n", controlsEscaped(name).c_str(),
                         controlsEscaped(error).c_str());
            status = 1;
        }
        // Without remote targets to wait for, each page is told at once.
        if (!args.remote) printFindings(name, findingsOf[i]);
    }
    clearPageCount(progress);
    if (args.remote) {
        if (!addRemoteFindings(remote, findingsOf)) status = 1;
        for (size_t i = 0; i < args.pages.size(); ++i) printFindings(args.pages[i], findingsOf[i]);
    }
    size_t findings = 0;
    for (const std::vector<Finding>& f : findingsOf) findings += f.size();
    if (findings > 0) status = 1;
    // Findings that could not be written are not a clean page.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "nuva-check: cannot write standard output: %s\n",
                     standardStreamWasClosed(STDOUT_FILENO) ? "it is closed"
                                                            : std::strerror(errno));
        status = 1;
    }
    if (args.folderGiven)
        std::fprintf(stderr, "nuva-check: %zu page%s, %zu finding%s\n", args.pages.size(),
                     args.pages.size() == 1 ? "" : "s", findings, findings == 1 ? "" : "s");
    return status;
}

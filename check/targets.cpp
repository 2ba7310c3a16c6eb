// Where a page's locations lead, read as the browser reads them: exactly as
// written, from the folder the browser runs in (never from the page's own
// folder), and "http://" in lower case as the only remote kind.
#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>

#include "check/check_internal.h"
#include "check/remote_hosts.h"
#include "document/renderer.h"
#include "net/transfer.h"

bool isFile(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

namespace {

bool looksRemote(const std::string& target) {
    if (target.size() < 7) return false;
    std::string scheme = target.substr(0, 7);
    for (char& c : scheme) c = char(std::tolower(static_cast<unsigned char>(c)));
    return scheme == "http://";
}

}  // namespace

// wget's own words for why it failed, from the log it wrote.
std::string reasonIn(const std::string& log, int status) {
    std::ifstream in(log);
    std::string line, reason;
    while (std::getline(in, line)) {
        const size_t answer = line.find("awaiting response... ");
        const size_t failed = line.find("failed: ");
        if (answer != std::string::npos && answer + 21 < line.size()) {
            // A status, or what went wrong instead of one.
            const std::string rest = line.substr(answer + 21);
            if (rest[0] < '0' || rest[0] > '9') reason = rest;
            if (rest[0] >= '4' && rest[0] <= '9') reason = "the server answered " + rest;
        } else if (failed != std::string::npos) {
            reason = line.substr(failed + 8);
        } else if (line.rfind("Read error", 0) == 0 || line.find("unable to resolve") == 0 ||
                   line.find("No data received") != std::string::npos) {
            reason = line;
        }
    }
    while (!reason.empty() && (reason.back() == '.' || reason.back() == ' ')) reason.pop_back();
    if (!reason.empty()) return reason;
    if (status < 0) return "no answer in time: wget was stopped";
    return "wget ended with status " + std::to_string(status);
}

namespace {

const char* whose(TargetUse use) {
    return use == TargetUse::Link       ? "the link's target "
           : use == TargetUse::Download ? "the download link's target "
           : use == TargetUse::Refresh  ? "the refresh's target "
           : use == TargetUse::Include  ? "the include's location "
                                        : "the form's action ";
}

// Whether a local target names a file the browser can open from the root;
// the finding's message when it does not, "" when it does.
std::string localTargetProblem(const CheckRun& run, const std::string& target, TargetUse use) {
    const std::string what = whose(use) + quoted(target, 200);
    if (looksRemote(target))
        return what +
               " is a local path for the browser, which fetches only locations that "
               "start with \"http://\" in lower case";
    if (use == TargetUse::Download)
        return what +
               " is a local path, and the browser hands every download to wget, which "
               "fetches only http:// locations: it can never be downloaded; give an "
               "http:// location";
    if (target[0] == '/') return isFile(target) ? "" : what + " names no file";
    if (isFile(run.root + "/" + target)) return "";
    const std::string missing =
        what + " names no file in the folder the browser runs in (" + run.rootShown + ")";
    const std::filesystem::path besidePage = std::filesystem::path(run.pageFolder) / target;
    if (run.pageFolder == run.root || !isFile(besidePage.string())) return missing;
    const std::string works = besidePage.lexically_normal().lexically_relative(run.root).string();
    // A path out of the root would leave the site once it is published.
    if (works.empty() || works.rfind("..", 0) == 0)
        return missing + "; it is there beside the page, outside that folder";
    return missing +
           "; it is there beside the page, and locations are read from the folder "
           "the browser runs in: write " +
           quoted(works, 400);
}

// A local location in a page that is, or will be, served.
std::string publishedProblem(const CheckRun& run, const std::string& target, TargetUse use) {
    const std::string what = whose(use) + quoted(target, 200);
    const std::string location = publishedLocation(run, target);
    if (run.served)
        return what +
               " is a path on the reader's machine: the browser uses locations exactly as "
               "written, also in a served page; if the file is beside the page on its server, "
               "write " +
               quoted(location, 400);
    const std::string served = " is a path on the reader's machine once the page is served from " +
                               run.publishedAt +
                               ", as the browser uses locations exactly as written";
    if (location.empty())
        return what + served + "; it names no file of the site in " + run.rootShown +
               ": give the file's http:// location";
    return what + served + ": write " + quoted(location, 400);
}

}  // namespace

void checkTarget(CheckRun& run, std::string_view targetText, TargetUse use) {
    const std::string target(targetText);
    if (isRemote(target)) {
        if (run.remote) (*run.remote)[target].insert({run.line, columnOf(run, targetText)});
        return;
    }
    if (!run.publishedAt.empty() && !looksRemote(target)) {
        report(run, run.line, kNotPublished, publishedProblem(run, target, use),
               columnOf(run, targetText));
        return;
    }
    if (use == TargetUse::Include) {
        report(run, run.line, kIncludeLocal,
               "an include of a local path: the browser hands every include to wget, which "
               "fetches only http:// locations, so it always shows empty; write the text itself "
               "in a text record ('$'), or give an http:// location",
               columnOf(run, targetText));
        return;
    }
    const std::pair<int, std::string> key{int(use), target};
    auto known = run.localVerdicts.find(key);
    if (known == run.localVerdicts.end())
        known = run.localVerdicts.emplace(key, localTargetProblem(run, target, use)).first;
    if (!known->second.empty())
        report(run, run.line, kTargetMissing, known->second, columnOf(run, targetText));
}

namespace {

// Whether the server gave any reply. wget's status says so in any
// language: 4 is a network failure (nothing came back, or the connection
// broke), and a stopped wget (-1) got nothing in time; any other failure
// came after a reply. A status line in the log is a reply too, as when a
// server that answers redirects to one that does not.
bool serverAnswered(const std::string& log, int status) {
    if (status != 4 && status >= 0) return true;
    std::ifstream in(log);
    const std::string marker = "awaiting response... ";
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find(marker);
        if (at != std::string::npos && at + marker.size() < line.size() &&
            std::isdigit(static_cast<unsigned char>(line[at + marker.size()])))
            return true;
    }
    return false;
}

ProbeAnswer probeOne(const std::string& target, int worker, void* folder) {
    const std::string log =
        *static_cast<const std::string*>(folder) + "/wget-" + std::to_string(worker) + ".log";
    const int status = probeLocation(target, log);
    if (status == 0) return {"", true};
    return {reasonIn(log, status), serverAnswered(log, status)};
}

}  // namespace

bool probeRemoteTargets(const std::vector<std::string>& targets,
                        std::map<std::string, std::string>& failures, std::string& error) {
    PrivateDirectory directory;
    if (!directory.make(error)) return false;
    std::string folder = directory.path();
    // A few at a time: each mostly waits for its server.
    constexpr int kWorkers = 8;
    const std::vector<std::string> reasons = probeByServer(targets, kWorkers, probeOne, &folder);
    for (size_t i = 0; i < targets.size(); ++i)
        if (!reasons[i].empty()) failures[targets[i]] = reasons[i];
    return true;
}

Finding remoteFinding(std::pair<int64_t, int64_t> place, const std::string& target,
                      const std::string& reason) {
    return {place.first, place.second, kRemoteFailed,
            quoted(target, 200) + " cannot be had: " + reason};
}

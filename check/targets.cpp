// Where a page's locations lead, read as the browser reads them: exactly as
// written, from the folder the browser runs in (never from the page's own
// folder), and "http://" in lower case as the only remote kind.
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "check/check_internal.h"
#include "document/renderer.h"
#include "net/transfer.h"

namespace {

bool isFile(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool looksRemote(const std::string& target) {
    if (target.size() < 7) return false;
    std::string scheme = target.substr(0, 7);
    for (char& c : scheme) c = char(std::tolower(static_cast<unsigned char>(c)));
    return scheme == "http://";
}

// Why wget failed, from the log it wrote, in the browser's words.
std::string reasonIn(const std::string& log, int status) {
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A probe saves no body: nothing ever arrived.
    return reasonText(judgeTransfer(status, text, false));
}

// Whether a local target names a file the browser can open from the root;
// the finding's message when it does not, "" when it does.
std::string localTargetProblem(const CheckRun& run, const std::string& target, TargetUse use) {
    const char* whose = use == TargetUse::Link       ? "the link's target "
                        : use == TargetUse::Download ? "the download link's target "
                        : use == TargetUse::Refresh  ? "the refresh's target "
                                                     : "the form's action ";
    const std::string what = whose + quoted(target, 200);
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
    return missing +
           "; it is there beside the page, and locations are read from the folder "
           "the browser runs in: write " +
           quoted(works, 400);
}

}  // namespace

void checkTarget(CheckRun& run, std::string_view targetText, TargetUse use) {
    const std::string target(targetText);
    if (isRemote(target)) {
        if (run.remote) (*run.remote)[target].insert(run.line);
        return;
    }
    if (use == TargetUse::Include) {
        report(run, run.line, kIncludeLocal,
               "an include of a local path: the browser hands every include to wget, which "
               "fetches only http:// locations, so it always shows empty; write the text itself "
               "in a text record ('$'), or give an http:// location");
        return;
    }
    const std::pair<int, std::string> key{int(use), target};
    auto known = run.localVerdicts.find(key);
    if (known == run.localVerdicts.end())
        known = run.localVerdicts.emplace(key, localTargetProblem(run, target, use)).first;
    if (!known->second.empty()) report(run, run.line, kTargetMissing, known->second);
}

bool probeRemoteTargets(const std::vector<std::string>& targets,
                        std::map<std::string, std::string>& failures, std::string& error) {
    PrivateDirectory directory;
    if (!directory.make(error)) return false;
    std::vector<std::string> reasons(targets.size());
    std::atomic<size_t> next{0};
    auto work = [&](int worker) {
        const std::string log = directory.path() + "/wget-" + std::to_string(worker) + ".log";
        for (size_t i; (i = next++) < targets.size();) {
            const int status = probeLocation(targets[i], log);
            if (status != 0) reasons[i] = reasonIn(log, status);
        }
    };
    // A few at a time: each mostly waits for its server.
    constexpr int kWorkers = 8;
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers && size_t(w) < targets.size(); ++w) workers.emplace_back(work, w);
    for (std::thread& t : workers) t.join();
    for (size_t i = 0; i < targets.size(); ++i)
        if (!reasons[i].empty()) failures[targets[i]] = reasons[i];
    return true;
}

Finding remoteFinding(int64_t line, const std::string& target, const std::string& reason) {
    return {line, kRemoteFailed, quoted(target, 200) + " cannot be had: " + reason};
}

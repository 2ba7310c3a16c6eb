// Where a page's locations lead, read as the browser reads them: exactly as
// written, from the folder the browser runs in (never from the page's own
// folder), and "http://" in lower case as the only remote kind.
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "check/check_internal.h"
#include "check/remote_hosts.h"
#include "document/renderer.h"
#include "net/transfer.h"

namespace {

bool looksRemote(const std::string& target) {
    if (target.size() < 7) return false;
    std::string scheme = target.substr(0, 7);
    for (char& c : scheme) c = char(std::tolower(static_cast<unsigned char>(c)));
    return scheme == "http://";
}

std::string textOf(const std::string& file) {
    std::ifstream in(file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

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

// What a probe's end says of its server, from the one reading of how wget
// ended: a refused, unreachable or unconnected server can give nothing; one
// that took the connection may still answer for its other targets.
ServerReply replyOf(TransferOutcome outcome) {
    switch (outcome) {
    case TransferOutcome::CannotConnect: return ServerReply::Unreachable;
    case TransferOutcome::NoAnswer: return ServerReply::Silent;
    default: return ServerReply::Answered;
    }
}

ProbeAnswer probeOne(const std::string& target, int worker, void* folder) {
    const std::string log =
        *static_cast<const std::string*>(folder) + "/wget-" + std::to_string(worker) + ".log";
    const int status = probeLocation(target, log);
    if (status == 0) return {"", ServerReply::Answered};
    // A probe saves no body: nothing ever arrived.
    const TransferResult result = judgeTransfer(status, textOf(log), 0);
    return {reasonText(result), replyOf(result.outcome)};
}

}  // namespace

bool probeRemoteTargets(const std::vector<std::string>& targets,
                        std::map<std::string, std::string>& failures, std::string& error) {
    std::string folder = checkingFolder(error);
    if (folder.empty()) return false;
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

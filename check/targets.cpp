// Where a page's locations lead, read as the browser reads them: exactly as
// written, from the folder the browser runs in (never from the page's own
// folder), and "http://" in lower case as the only remote kind.
#include <sys/stat.h>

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

// Whether `text` starts with `prefix` (in lower case) in any case.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// The same path with each part that names nothing spelled as the one
// entry of its folder that differs only in case; "" when there is none.
std::string caseFixed(const std::string& base, const std::string& relative) {
    std::filesystem::path at(base), fixed;
    bool changed = false;
    for (const std::filesystem::path& part : std::filesystem::path(relative)) {
        std::error_code failed;
        if (part.empty() || std::filesystem::exists(at / part, failed)) {
            at /= part;
            fixed /= part;
            continue;
        }
        std::string found;
        for (std::filesystem::directory_iterator entries(at, failed), end;
             !failed && entries != end; entries.increment(failed)) {
            const std::string name = entries->path().filename().string();
            if (name.size() == part.string().size() && startsWithNoCase(name, part.string()))
                found = name;
        }
        if (found.empty()) return {};
        at /= found;
        fixed /= found;
        changed = true;
    }
    return changed && isFile(at.string()) ? fixed.string() : std::string();
}

}  // namespace

std::string whyMissing(const std::string& base, const std::string& path) {
    const std::string full = path[0] == '/' ? path : base + "/" + path;
    struct stat info;
    if (::stat(full.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return ": it is a folder, which the browser cannot open (it says \"Cannot open\"); lead "
               "to a page in it";
    const std::string fixed = caseFixed(path[0] == '/' ? "/" : base, path);
    if (fixed.empty()) return {};
    return "; names are case-sensitive: did you mean " +
           quoted((path[0] == '/' ? "/" : "") + fixed, 400) + "?";
}

namespace {

// Whether a local target names a file the browser can open from the root;
// the finding's message when it does not, "" when it does.
std::string localTargetProblem(const CheckRun& run, const std::string& target, TargetUse use) {
    const std::string what = whose(use) + quoted(target, 200);
    if (looksRemote(target))
        return what +
               " is a local path for the browser, which fetches only locations that "
               "start with \"http://\" in lower case";
    if (startsWithNoCase(target, "https://"))
        return what +
               " is a local path for the browser, which fetches only locations that start "
               "with \"http://\": it has no https; give the http:// location";
    if (use == TargetUse::Download)
        return what +
               " is a local path, and the browser hands every download to wget, which "
               "fetches only http:// locations: it can never be downloaded; give an "
               "http:// location";
    return missingFileProblem(run, what, target);
}

}  // namespace

std::string missingFileProblem(const CheckRun& run, const std::string& what,
                               const std::string& target) {
    if (target[0] == '/')
        return isFile(target) ? "" : what + " names no file" + whyMissing("/", target);
    if (isFile(run.root + "/" + target)) return "";
    const std::string missing = what + " names no file in the folder the browser runs in (" +
                                run.rootShown + ")" + whyMissing(run.root, target);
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

namespace {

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

namespace {

// A remote target of a site that will be published: one under the address
// it is published at is looked for offline, as the file the server will
// serve; one on this machine is a preview's address left in the page. True
// when it has been dealt with so.
bool publishedTarget(CheckRun& run, const std::string& target, TargetUse use, int64_t column) {
    if (run.publishedAt.empty() || run.served) return false;
    const std::string what = whose(use) + quoted(target, 200);
    if (isLoopback(target) && !isLoopback(run.publishedAt)) {
        report(run, run.line, kPreviewAddress,
               what +
                   " names this machine (a loopback address, as a preview uses): a reader's "
                   "NUVA asks their own machine for it; give its location under " +
                   run.publishedAt,
               column);
        return true;
    }
    const std::string path = publishedPath(run, target);
    if (target.compare(0, run.publishedAt.size(), run.publishedAt) != 0) return false;
    // A folder's location is answered as its server chooses.
    if (path.empty() || path.back() == '/') return true;
    const std::string file = path[0] == '/' ? path : run.root + "/" + path;
    if (!isFile(file))
        report(run, run.line, kTargetMissing,
               what + " is served from " + quoted(path, 400) +
                   ", which names no file of the site in " + run.rootShown +
                   whyMissing(run.root, path),
               column);
    return true;
}

}  // namespace

void checkTarget(CheckRun& run, std::string_view targetText, TargetUse use) {
    const std::string target(targetText);
    if (isRemote(target)) {
        if (publishedTarget(run, target, use, columnOf(run, targetText))) return;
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

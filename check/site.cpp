// A site as the browser will read it: from the folder it runs in (the one
// that holds SYS/), or from a server, where every location must be an
// http:// one because the browser uses locations exactly as written.
#include <cctype>
#include <filesystem>

#include "check/check.h"
#include "check/check_internal.h"
#include "net/transfer.h"

namespace fs = std::filesystem;

namespace {

// The scheme and server of an http:// location, without a path.
std::string serverPart(const std::string& location) {
    const size_t path = location.find('/', 7);
    return path == std::string::npos ? location : location.substr(0, path);
}

}  // namespace

std::string folderOfLocation(const std::string& location) {
    const size_t query = location.find_first_of("?#");
    const size_t slash =
        location.rfind('/', query == std::string::npos ? std::string::npos : query);
    return slash < 7 ? location + "/" : location.substr(0, slash + 1);
}

std::string publishedLocation(const CheckRun& run, const std::string& target) {
    if (run.served) {
        if (target[0] == '/') return serverPart(run.publishedAt) + target;
        return run.publishedAt + target;
    }
    // A file of the site: the one the browser opens from the root, else
    // the one beside the page that the author probably meant.
    fs::path file = target[0] == '/' ? fs::path(target) : fs::path(run.root) / target;
    if (!isFile(file.string()) && target[0] != '/') file = fs::path(run.pageFolder) / target;
    if (!isFile(file.string())) return {};
    const fs::path inSite = file.lexically_normal().lexically_relative(run.root);
    if (inSite.empty() || *inSite.begin() == "..") return {};
    return run.publishedAt + inSite.generic_string();
}

std::string publishedPath(const CheckRun& run, const std::string& target) {
    if (run.publishedAt.empty() || run.served ||
        target.compare(0, run.publishedAt.size(), run.publishedAt) != 0)
        return {};
    const std::string rest = target.substr(run.publishedAt.size());
    return rest.substr(0, rest.find_first_of("?#"));
}

std::string localFileOf(const CheckRun& run, const std::string& target) {
    const std::string path = isRemote(target) ? publishedPath(run, target) : target;
    if (path.empty()) return {};
    const std::string file = path[0] == '/' ? path : run.root + "/" + path;
    return isFile(file) ? file : std::string();
}

bool isLoopback(const std::string& location) {
    std::string host = serverPart(location).substr(7);
    if (host.rfind("[", 0) == 0) return host.rfind("[::1]", 0) == 0;
    host = host.substr(0, host.find(':'));
    for (char& c : host) c = char(std::tolower(static_cast<unsigned char>(c)));
    return host == "localhost" || host.rfind("127.", 0) == 0 || host == "0.0.0.0";
}

bool fetchServedPage(const std::string& location, std::string& file, std::string& error) {
    static int count = 0;
    const std::string folder = checkingFolder(error);
    if (folder.empty()) return false;
    file = folder + "/page-" + std::to_string(++count) + ".vek";
    const TransferResult result = runDownloader(file, location, TransferKind::Page);
    if (result.outcome == TransferOutcome::Done) return true;
    error = "cannot fetch: " + reasonText(result);
    return false;
}

// A site as the browser will read it: from the folder it runs in (the one
// that holds SYS/), or from a server, where every location must be an
// http:// one because the browser uses locations exactly as written.
#include <sys/stat.h>

#include <filesystem>

#include "check/check.h"
#include "check/check_internal.h"
#include "net/transfer.h"

namespace fs = std::filesystem;

namespace {

bool isFolder(const fs::path& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The scheme and server of an http:// location, without a path.
std::string serverPart(const std::string& location) {
    const size_t path = location.find('/', 7);
    return path == std::string::npos ? location : location.substr(0, path);
}

// The server's transfers for a fetched page are told here, one at a time.
int fetchStatus = 0;
void noteFetch(const std::string&, const std::string&, int status) { fetchStatus = status; }

}  // namespace

std::string siteRootOf(const std::string& pagePath) {
    std::error_code failed;
    const fs::path start = fs::absolute(pagePath, failed).lexically_normal().parent_path();
    for (fs::path folder = start; !folder.empty(); folder = folder.parent_path()) {
        if (isFolder(folder / "SYS")) return folder.string();
        if (folder == folder.root_path()) break;
    }
    return {};
}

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

bool fetchServedPage(const std::string& location, std::string& file, std::string& error) {
    static PrivateDirectory fetched;
    static int count = 0;
    if (fetched.path().empty() && !fetched.make(error)) return false;
    file = fetched.path() + "/page-" + std::to_string(++count) + ".vek";
    const std::string log = fetched.path() + "/wget.log";
    fetchStatus = 0;
    observeTransfers(noteFetch, log);
    const TransferOutcome outcome = runDownloader(file, location, TransferKind::Page);
    observeTransfers(nullptr, {});
    if (outcome == TransferOutcome::Done) return true;
    error = "cannot fetch: " + reasonIn(log, fetchStatus);
    return false;
}

#include "app/user_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "app/settings.h"
#include "base/fields.h"
#include "base/textfile.h"

// Where share/nuva/ lies seen from the folder of the installed programs; the
// build sets it from the install layout.
#ifndef NUVA_ASSETS_FROM_BIN
#define NUVA_ASSETS_FROM_BIN "../share/nuva"
#endif

namespace fs = std::filesystem;

const char kWelcomePage[] = "welcome.vek";

namespace {
// Names the version of a set of assets, in the installed tree and, once
// copied, in the user folder.
const char kStamp[] = "SYS/VERSION";

std::string readVersion(const fs::path& path) {
    FileHandle file;
    openFile(file, path.string(), FileMode::Input);
    std::string version = readTextField(file);
    closeFile(file);
    return version;
}

// The number up to the next dot, moving past it; what is not a digit is
// skipped, so a stray suffix cannot make a version look newer.
long nextVersionPart(const std::string& version, size_t& pos) {
    long part = 0;
    for (; pos < version.size() && version[pos] != '.'; ++pos)
        if (version[pos] >= '0' && version[pos] <= '9' && part < 100000000)
            part = part * 10 + (version[pos] - '0');
    if (pos < version.size()) ++pos;
    return part;
}

// Dotted versions compared part by part ("3.10" is newer than "3.9", "3" the
// same as "3.0"); "" is older than any.
bool isNewer(const std::string& version, const std::string& than) {
    if (than.empty()) return !version.empty();
    size_t i = 0, j = 0;
    while (i < version.size() || j < than.size()) {
        const long a = nextVersionPart(version, i), b = nextVersionPart(than, j);
        if (a != b) return a > b;
    }
    return false;
}

std::error_code lastError() {
    return std::error_code(errno != 0 ? errno : EIO, std::generic_category());
}

// The bytes of `from` into `to`, put on disk. By hand rather than with
// fs::copy_file, which reports a full disk as an input/output error.
bool copyBytes(const fs::path& from, const fs::path& to, std::error_code& ec) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info;
    if (in < 0 || ::fstat(in, &info) != 0) {
        ec = lastError();
        if (in >= 0) ::close(in);
        return false;
    }
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW,
                           info.st_mode & 0777);
    if (out < 0) {
        // Said before anything else can change errno: a full disk or a
        // read-only folder must be named as such.
        ec = lastError();
        ::close(in);
        return false;
    }
    char buffer[65536];
    errno = 0;
    ssize_t got = 0;
    while ((got = ::read(in, buffer, sizeof buffer)) != 0) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 || !writeAllTo(out, std::string_view(buffer, size_t(got)))) break;
    }
    if (got != 0 || ::fsync(out) != 0) ec = lastError();
    if (::close(out) != 0 && !ec) ec = lastError();
    ::close(in);
    return !ec;
}

// Through a temporary name, put on disk before it takes the real one, so
// that an interrupted copy or a full disk leaves the old file or the new
// one, never half of one; the name is the process's own, so two first
// starts at once do not take each other's half-copied files.
bool copyOneFile(const fs::path& from, const fs::path& to, std::error_code& ec) {
    std::error_code ignored;
    fs::path partial = to;
    partial += ".new" + std::to_string(::getpid());
    fs::create_directories(to.parent_path(), ec);
    if (!ec && copyBytes(from, partial, ec)) fs::rename(partial, to, ec);
    if (!ec) return true;
    fs::remove(partial, ignored);
    return false;
}

FolderProblem problem(const std::string& what, const fs::path& where, const std::string& todo) {
    return FolderProblem{what, where.string(), todo, false};
}

// `path`, or the nearest folder above it that stands: the one a folder
// below could not be made in.
fs::path nearestStanding(fs::path path) {
    std::error_code ec;
    while (!fs::exists(path, ec) && path.has_relative_path()) path = path.parent_path();
    return path;
}

// What to do when something cannot be written into the folder.
std::string remedyFor(int error, const fs::path& folder) {
    if (error == ENOSPC || error == EDQUOT)
        return "Free some space on the disk that holds it, then start NUVA again.";
    return "Make " + nearestStanding(folder).string() +
           " writable for you, or set XDG_DATA_HOME to a folder "
           "you can write, then start NUVA again.";
}

// Every file under `from` to the same place under `to`. The version stamp
// goes last, so that an upgrade cut short is made again on the next start.
FolderProblem copyAssets(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::path failed;
    for (fs::recursive_directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        const fs::path relative = it->path().lexically_relative(from);
        if (relative == kStamp) continue;
        if (copyOneFile(it->path(), to / relative, ec)) continue;
        failed = to / relative;
        break;
    }
    if (!ec && !copyOneFile(from / kStamp, to / kStamp, ec)) failed = to / kStamp;
    if (!ec) return {};
    if (failed.empty())
        return problem("NUVA's installed files cannot be read: " + ec.message(), from,
                       "Install NUVA again.");
    FolderProblem p = problem("NUVA's files cannot be copied into its folder: " + ec.message(),
                              failed, remedyFor(ec.value(), to));
    p.canEnter = true;
    return p;
}

// The first part of `path` that stands but is not a folder, so that a
// folder cannot be made below it; empty when there is none.
fs::path fileInTheWay(const fs::path& path) {
    fs::path partial;
    for (const fs::path& part : path) {
        partial /= part;
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(partial, ec);
        if (ec || !fs::exists(status)) return {};
        if (fs::is_symlink(status) && fs::is_directory(partial, ec)) continue;
        if (!fs::is_directory(status)) return partial;
    }
    return {};
}

FolderProblem makeSysFolder(const fs::path& folder) {
    const fs::path sys = folder / "SYS";
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(sys, ec))) {
        const fs::path target = fs::read_symlink(sys, ec);
        const bool dangling = !fs::exists(sys, ec);
        return problem("SYS is a link to " + target.string() +
                           (dangling ? ", which does not exist" : "") +
                           "; NUVA does not write through a link into a folder elsewhere",
                       sys,
                       "Remove the link (NUVA makes SYS again at its next start), or put a "
                       "folder of your own in its place.");
    }
    const fs::path inTheWay = fileInTheWay(sys);
    if (!inTheWay.empty())
        return problem("a file stands in the way of NUVA's folder " + sys.string(), inTheWay,
                       "Move that file out of the way, then start NUVA again.");
    fs::create_directories(sys, ec);
    if (!ec) return {};
    return problem("NUVA's folder cannot be made: " + ec.message(), sys,
                   remedyFor(ec.value(), folder.parent_path()));
}

// No settings, or only what a full disk or a broken copy left: an empty
// file, or one that cannot be read; or one naming an empty home, which
// would open a blank page at every start. A folder in its place is the
// user's to sort out (checkSettingsFile).
bool settingsMissing(const fs::path& path) {
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0) return errno == ENOENT;
    if (S_ISDIR(info.st_mode)) return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return true;
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    return regular && (info.st_size == 0 || readHomeSetting(path.string()).empty());
}
}  // namespace

std::string describeProblem(const FolderProblem& p) {
    return p.what + ": " + p.where + ". " + p.todo;
}

std::string installedAssetsDir() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec || self.empty()) return "";
    return (self.parent_path() / NUVA_ASSETS_FROM_BIN).lexically_normal().string();
}

std::string userFolderPath() {
    // A relative XDG_DATA_HOME is to be ignored, as the base directory rules say.
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/') return std::string(data) + "/nuva";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/share/nuva";
    return "";
}

FolderProblem checkSettingsFile(const std::string& folder) {
    const fs::path settings = fs::path(folder) / kSettingsFile;
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(settings, ec))) return {};
    FolderProblem p = problem(
        "SYS/VEK.INI is a folder, not the settings file, so the home page "
        "can be neither read nor kept",
        settings, "Move that folder out of the way, then start NUVA again.");
    p.canEnter = true;
    return p;
}

FolderProblem prepareUserFolder(const std::string& assets, const std::string& folder) {
    const fs::path from(assets), to(folder);
    const std::string installed = assets.empty() ? "" : readVersion(from / kStamp);
    std::error_code ec;
    if (installed.empty() && !fs::is_directory(fs::symlink_status(to / "SYS", ec)))
        return problem("NUVA's own files are not installed",
                       assets.empty() ? fs::path("share/nuva") : from, "Install NUVA again.");
    FolderProblem p = makeSysFolder(to);
    if (!p.what.empty()) return p;
    // A tree installed into the user's own data folder is its own copy.
    const bool same = fs::equivalent(from, to, ec);
    if (!same && isNewer(installed, readVersion(to / kStamp))) {
        p = copyAssets(from, to);
        if (!p.what.empty()) return p;
    }
    p = checkSettingsFile(folder);
    if (!p.what.empty()) return p;
    const fs::path settings = to / kSettingsFile;
    if (!settingsMissing(settings)) return {};
    int error = 0;
    const std::string failure = writeHomeSetting(settings.string(), kWelcomePage, &error);
    if (failure.empty()) return {};
    p = problem("the settings file cannot be written: " + failure, settings, remedyFor(error, to));
    p.canEnter = true;
    return p;
}

FolderProblem enterUserFolder() {
    const std::string folder = userFolderPath();
    if (folder.empty())
        return problem("NUVA has no folder of its own to run in",
                       "XDG_DATA_HOME and HOME, which name none",
                       "Set HOME, or XDG_DATA_HOME, to a folder of yours.");
    FolderProblem p = prepareUserFolder(installedAssetsDir(), folder);
    if ((p.what.empty() || p.canEnter) && ::chdir(folder.c_str()) != 0) {
        p = problem(std::string("NUVA's folder cannot be entered: ") + std::strerror(errno), folder,
                    "Make it a folder you can enter and write.");
    }
    return p;
}

bool runsInOwnFolder() {
    const std::string own = userFolderPath();
    std::error_code ec;
    struct stat settings;
    return !own.empty() && fs::equivalent(".", own, ec) && ::stat(kSettingsFile, &settings) == 0 &&
           S_ISREG(settings.st_mode) && settings.st_uid == ::geteuid() && ::access(".", W_OK) == 0;
}

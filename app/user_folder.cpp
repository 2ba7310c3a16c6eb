#include "app/user_folder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>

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
const char kSettings[] = "SYS/VEK.INI";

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

// Through a temporary name, so that an interrupted copy leaves the old file
// or the new one, never half of one; the name is the process's own, so two
// first starts at once do not take each other's half-copied files.
bool copyOneFile(const fs::path& from, const fs::path& to, std::string& error) {
    std::error_code ec, ignored;
    fs::path partial = to;
    partial += ".new" + std::to_string(::getpid());
    fs::create_directories(to.parent_path(), ec);
    if (!ec) fs::copy_file(from, partial, fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::rename(partial, to, ec);
    if (!ec) return true;
    fs::remove(partial, ignored);
    error = "cannot copy " + from.string() + " to " + to.string() + ": " + ec.message();
    return false;
}

// Every file under `from` to the same place under `to`. The version stamp
// goes last, so that an upgrade cut short is made again on the next start.
bool copyAssets(const fs::path& from, const fs::path& to, std::string& error) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        const fs::path relative = it->path().lexically_relative(from);
        if (relative == kStamp) continue;
        if (!copyOneFile(it->path(), to / relative, error)) return false;
    }
    if (ec) {
        error = "cannot read " + from.string() + ": " + ec.message();
        return false;
    }
    return copyOneFile(from / kStamp, to / kStamp, error);
}

bool writeWelcomeSettings(const fs::path& path, std::string& error) {
    FileHandle file;
    openFile(file, path.string(), FileMode::Output);
    if (isOpen(file)) {
        writeLine(file, kWelcomePage);
        if (closeFile(file)) return true;
    }
    error = "cannot write " + path.string();
    return false;
}
}  // namespace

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

bool prepareUserFolder(const std::string& assets, const std::string& folder,
                       std::string& error) {
    const fs::path from(assets), to(folder);
    const std::string installed = assets.empty() ? "" : readVersion(from / kStamp);
    std::error_code ec;
    if (installed.empty() && !fs::is_directory(to / "SYS", ec)) {
        error = "no installed assets in " + (assets.empty() ? "share/nuva" : assets);
        return false;
    }
    fs::create_directories(to / "SYS", ec);
    if (ec) {
        error = "cannot make " + (to / "SYS").string() + ": " + ec.message();
        return false;
    }
    // A tree installed into the user's own data folder is its own copy.
    const bool same = fs::equivalent(from, to, ec);
    if (!same && isNewer(installed, readVersion(to / kStamp)) && !copyAssets(from, to, error))
        return false;
    if (!fs::exists(to / kSettings, ec) && !writeWelcomeSettings(to / kSettings, error))
        return false;
    return true;
}

void enterUserFolder() {
    const std::string folder = userFolderPath();
    std::string error;
    if (folder.empty())
        error = "neither XDG_DATA_HOME nor HOME names a folder";
    else if (prepareUserFolder(installedAssetsDir(), folder, error) && ::chdir(folder.c_str()) != 0)
        error = "cannot enter " + folder + ": " + std::strerror(errno);
    if (error.empty()) return;
    std::fprintf(stderr, "nuva: no SYS folder here and no folder of your own to run in (%s); "
                 "carrying on here without one\n", error.c_str());
}

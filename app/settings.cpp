#include "app/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "actions/notice.h"
#include "actions/save_folder.h"
#include "base/textfile.h"
#include "document/page_state.h"

const char kSettingsFile[] = "SYS/VEK.INI";

namespace {
// Bytes the field reader never gives back inside a field: line ends, and
// the byte that ends a text file's readable text.
bool holdsLineEnd(const std::string& s) { return s.find_first_of("\r\n\x1a") != std::string::npos; }

// New settings files get the mode a plain create would give them. umask can
// only be read by setting it, so it is read once, before any second thread
// could be creating files of its own.
mode_t fileMode() {
    static const mode_t mode = [] {
        const mode_t mask = ::umask(022);
        ::umask(mask);
        return 0666 & ~mask;
    }();
    return mode;
}

std::string parentOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The rename is only on disk once the folder that holds the name is.
void syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

std::string reasonFor(int error, const std::string& path) {
    switch (error) {
    case ENOSPC: return "the disk is full";
    case EDQUOT: return "the disk quota is used up";
    case EROFS: return "its folder is read-only";
    case EACCES:
    case EPERM: return "no permission to write its folder";
    case EISDIR: return path + " is a folder";
    case ENOENT:
    case ENOTDIR: return "there is no folder " + parentOf(path);
    default: return std::strerror(error);
    }
}

// The line that keeps `location` so that reading it back gives it whole:
// the location as it is whenever that reads back unchanged (so an ordinary
// location is written as it always was), else between double quotes, which
// keep commas and leading blanks. False when neither reads back whole: a
// location that needs the quotes but holds a double quote itself, or one
// holding a line end or the end-of-text byte.
bool homeSettingLine(const std::string& location, std::string& line) {
    if (holdsLineEnd(location)) return false;
    const bool readsAsItIs = location.find(',') == std::string::npos &&
                             (location.empty() || location.find_first_of(" \t\"") != 0);
    if (readsAsItIs) {
        line = location;
        return true;
    }
    if (location.find('"') != std::string::npos) return false;
    line = "\"" + location + "\"";
    return true;
}
}  // namespace

std::string readHomeSetting(const std::string& path) {
    FileHandle settings;
    openFile(settings, path, FileMode::Input);
    std::string home = readWholeTextField(settings);
    closeFile(settings);
    return home;
}

std::string writeHomeSetting(const std::string& path, const std::string& location, int* error) {
    int ignored = 0;
    int& failed = error ? *error : ignored;
    failed = 0;
    std::string line;
    if (!homeSettingLine(location, line))
        return holdsLineEnd(location) ? "it holds a line end" : "its \" cannot be kept in " + path;
    std::string partial = path + ".XXXXXX";
    const int fd = ::mkostemp(&partial[0], O_CLOEXEC);
    if (fd < 0) {
        failed = errno;
        return reasonFor(failed, path);
    }
    errno = 0;
    if (::fchmod(fd, fileMode()) != 0 || !writeAllTo(fd, line + "\r\n") || ::fsync(fd) != 0)
        failed = errno != 0 ? errno : EIO;
    if (::close(fd) != 0 && failed == 0) failed = errno;
    if (failed == 0 && ::rename(partial.c_str(), path.c_str()) != 0) failed = errno;
    if (failed != 0) {
        ::unlink(partial.c_str());
        return reasonFor(failed, path);
    }
    syncFolder(parentOf(path));
    return "";
}

std::string saveHomeSetting(const std::string& location) {
    return writeHomeSetting(kSettingsFile, location);
}

void setHomeToPage() {
    // An empty home would open a blank page at every start, for good; and a
    // home that was not saved would be lost at the next start, so the Home
    // button keeps the one that was.
    std::string failure = page.location.empty() ? "there is no page to keep" : savingRefused();
    if (failure.empty()) failure = saveHomeSetting(page.location);
    if (failure.empty())
        page.homeLocation = page.location;
    else
        showNotice("Home not set:", failure);
}

/*
 * Writes the text into a new sibling file named after `path` with six random characters, sets its
 * mode, writes it, flushes it to disk and closes it, then renames it over `path` and flushes the
 * parent folder. At the first failure the sibling is unlinked and replaceFailure turns the error
 * number into words.
 */
#include "base/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/temporary_files.h"
#include "base/textfile.h"

namespace {
// "a/b/c" gives "a/b", "/c" gives "/", and a bare "c" gives ".".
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

// ENOENT and ENOTDIR name the missing folder, worked out with parentOf.
std::string replaceFailure(int error, const std::string& path) {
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
}  // namespace

std::string replaceFile(const std::string& path, const std::string& text, int* error) {
    int ignored = 0;
    int& failed = error ? *error : ignored;
    failed = 0;
    // mkostemp fills in the six X's in place, so `partial` then holds the real name used by rename
    // and unlink.
    std::string partial = path + ".XXXXXX";
    const int fd = ::mkostemp(&partial[0], O_CLOEXEC);
    if (fd < 0) {
        failed = errno;
        return replaceFailure(failed, path);
    }
    // Cleared so that a failed step that sets no errno is reported as EIO rather than as a stale
    // number.
    errno = 0;
    if (::fchmod(fd, newFileMode()) != 0 || !writeAllTo(fd, text) || ::fsync(fd) != 0)
        failed = errno != 0 ? errno : EIO;
    // A close error counts only when nothing failed before it, so the first error is the one
    // reported.
    if (::close(fd) != 0 && failed == 0) failed = errno;
    if (failed == 0 && ::rename(partial.c_str(), path.c_str()) != 0) failed = errno;
    if (failed != 0) {
        ::unlink(partial.c_str());
        return replaceFailure(failed, path);
    }
    // Runs only after a successful rename, so that the rename itself reaches the disk.
    syncFolder(parentOf(path));
    return "";
}

#include "base/temporary_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <random>

#include "base/sudden_exit.h"

namespace {

// mkdtemp's six characters follow; no other program of ours, nor an
// earlier version, made folders by this name without holding them.
const char kFolderPrefix[] = "nuva-private-";
constexpr size_t kFolderRandom = 6;
constexpr size_t kFileRandom = 8;

// How often a name is chosen again when another program takes it first,
// or a clean-up removed it before it was held.
constexpr int kAttempts = 100;

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Locks what `fd` opened at `path`, and makes sure it is still there under
// that name: a clean-up that found it unheld between its making and this
// lock may have removed it.
bool lockInPlace(int fd, const std::string& path) {
    struct stat opened, named;
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 &&
           ::lstat(path.c_str(), &named) == 0 && sameFile(opened, named);
}

void hold(HeldPath& held, const std::string& path, int fd) {
    held.path = path;
    held.lock = fd;
    held.entry = removeOnSuddenExit(path);
}

std::string randomHex() {
    std::random_device random;
    char digits[kFileRandom + 1];
    std::snprintf(digits, sizeof digits, "%08x", unsigned(random()));
    return digits;
}

// At most this deep inside a folder being removed: ours are flat, but for
// one folder of the checker's. Bounds the stack a signal handler uses.
constexpr int kDeepest = 4;

// Removes everything in the open folder, without allocating: the entries
// are read straight from the system into a buffer on the stack.
void emptyFolder(int folder, int depth) {
    alignas(struct dirent64) char buffer[2048];
    for (ssize_t got; (got = ::getdents64(folder, buffer, sizeof buffer)) > 0;) {
        for (ssize_t at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
            at += entry->d_reclen;
            const char* name = entry->d_name;
            if (!std::strcmp(name, ".") || !std::strcmp(name, "..")) continue;
            if (::unlinkat(folder, name, 0) == 0 || errno != EISDIR || depth == 0) continue;
            const int inner =
                ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (inner < 0) continue;
            emptyFolder(inner, depth - 1);
            ::close(inner);
            ::unlinkat(folder, name, AT_REMOVEDIR);
        }
    }
}

// The name of a thing ours: `prefix` and `length` characters of `digits`.
bool namedLike(const char* name, const char* prefix, size_t length, const char* digits) {
    const size_t start = std::strlen(prefix);
    return std::strncmp(name, prefix, start) == 0 && std::strlen(name) == start + length &&
           std::strspn(name + start, digits) == length;
}

// Removes what is at `path` when it is a folder (or a regular file) of
// this user's that nobody holds. Taking the lock first keeps anyone from
// holding it while it goes.
void removeIfUnheld(const std::string& path, bool folder) {
    struct stat named, opened;
    if (::lstat(path.c_str(), &named) != 0 || named.st_uid != ::geteuid() ||
        (folder ? !S_ISDIR(named.st_mode) : !S_ISREG(named.st_mode)))
        return;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    if (::fstat(fd, &opened) == 0 && sameFile(named, opened) && lockInPlace(fd, path))
        removeFileOrTree(path.c_str());
    ::close(fd);
}

void removeUnheldIn(const std::string& where, const char* prefix, size_t length, const char* digits,
                    bool folders) {
    DIR* listing = ::opendir(where.c_str());
    if (!listing) return;
    while (const struct dirent* entry = ::readdir(listing))
        if (namedLike(entry->d_name, prefix, length, digits))
            removeIfUnheld(where + "/" + entry->d_name, folders);
    ::closedir(listing);
}

// Made absolute, so that what is held there is still found by its name
// after the program has changed its working directory.
std::string temporaryFolder() {
    const char* tmp = std::getenv("TMPDIR");
    const std::string folder = tmp && *tmp ? tmp : "/tmp";
    char here[PATH_MAX];
    if (folder[0] == '/' || !::getcwd(here, sizeof here)) return folder;
    return std::string(here) + "/" + folder;
}

HeldPath ownFolder;
std::mutex ownFolderLock;

void removeOwnFolder() {
    std::lock_guard<std::mutex> guard(ownFolderLock);
    letGo(ownFolder, true);
}

// One try at making a folder and holding it: 0, EAGAIN when a clean-up
// took it first, or the errno.
int tryNewFolder(HeldPath& folder) {
    std::string path = temporaryFolder() + "/" + kFolderPrefix + "XXXXXX";
    if (!::mkdtemp(&path[0])) return errno;
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 && lockInPlace(fd, path)) {
        hold(folder, path, fd);
        return 0;
    }
    // Taken by a clean-up, which removes it: make another.
    if (fd >= 0) ::close(fd);
    return EAGAIN;
}

// The same for a file: EEXIST when the name is taken.
int tryNewFile(const std::string& prefix, HeldPath& file) {
    const std::string path = prefix + randomHex();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    if (lockInPlace(fd, path)) {
        hold(file, path, fd);
        return 0;
    }
    ::close(fd);
    return EEXIST;
}

}  // namespace

bool holdNewFolder(HeldPath& folder) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        int error = 0;
        withoutSuddenExit([&] { error = tryNewFolder(folder); });
        if (error == 0) return true;
        if (error != EAGAIN) {
            errno = error;
            return false;
        }
    }
    errno = EEXIST;
    return false;
}

int holdNewFile(const std::string& prefix, HeldPath& file) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        int error = 0;
        withoutSuddenExit([&] { error = tryNewFile(prefix, file); });
        if (error != EEXIST) return error;
    }
    return EEXIST;
}

void letGo(HeldPath& held, bool remove) {
    if (held.path.empty()) return;
    // Removed while still held, so that no clean-up takes it meanwhile, and
    // while a sudden exit would still remove it, so that none leaves it.
    if (remove) removeFileOrTree(held.path.c_str());
    forgetOnSuddenExit(held.entry);
    if (held.lock >= 0) ::close(held.lock);
    held = HeldPath();
}

const std::string& privateFolder() {
    std::lock_guard<std::mutex> guard(ownFolderLock);
    if (ownFolder.path.empty() && holdNewFolder(ownFolder)) std::atexit(removeOwnFolder);
    return ownFolder.path;
}

bool insidePrivateFolder(const std::string& path) {
    std::lock_guard<std::mutex> guard(ownFolderLock);
    return !ownFolder.path.empty() && path.size() > ownFolder.path.size() &&
           path.compare(0, ownFolder.path.size(), ownFolder.path) == 0 &&
           path[ownFolder.path.size()] == '/';
}

void removeUnheld(const std::string& filePrefix) {
    removeUnheldIn(temporaryFolder(), kFolderPrefix, kFolderRandom,
                   "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", true);
    removeUnheldFiles(filePrefix);
}

void removeUnheldFiles(const std::string& prefix) {
    const size_t slash = prefix.rfind('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : prefix.substr(0, slash);
    const std::string name = slash == std::string::npos ? prefix : prefix.substr(slash + 1);
    removeUnheldIn(folder, name.c_str(), kFileRandom, "0123456789abcdef", false);
}

bool removeFileOrTree(const char* path) {
    if (::unlink(path) == 0 || errno == ENOENT) return true;
    if (errno != EISDIR) return false;
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    // Entries removed while the folder is read can make a reading skip
    // some: read it again from the start when any stayed.
    for (int pass = 0; pass < 2; ++pass) {
        emptyFolder(fd, kDeepest);
        if (::rmdir(path) == 0) break;
        ::lseek(fd, 0, SEEK_SET);
    }
    ::close(fd);
    return ::access(path, F_OK) != 0;
}

mode_t newFileMode() {
    // umask can only be changed to be read, which would race with another
    // thread creating a file; the kernel also shows it here.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Umask:", 0) == 0) return 0666 & ~mode_t(std::strtoul(&line[6], nullptr, 8));
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return 0666 & ~mask;
}

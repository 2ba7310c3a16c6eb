#include "app/shared_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "actions/download_link.h"
#include "base/strings.h"
#include "base/sudden_exit.h"
#include "base/temporary_files.h"
#include "document/fetch_files.h"

namespace {
// Far more windows than anyone opens in one folder; past it a browser
// keeps its fetch files in its private folder.
constexpr int kMostSets = 100;
const char kSetFolder[] = "SYS";

std::string lockFile(int set) { return "SYS/VEKT" + decimalText(set) + ".LCK"; }

// Whether the lock on `fd` is on the file that `set`'s name still names: its
// holder removes the file before it lets the lock go, so a lock won on a
// file opened before that is a lock on nothing.
bool lockStands(int fd, int set) {
    struct stat held, named;
    return ::fstat(fd, &held) == 0 && ::stat(lockFile(set).c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// The lock of `set`, or -1 when another holds it; -2 when it cannot be
// made (without `create`: when there is no lock file).
int lockSet(int set, bool create) {
    for (;;) {
        const int fd = ::open(lockFile(set).c_str(),
                              O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0), 0666);
        if (fd < 0) return -2;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return -1;
        }
        if (lockStands(fd, set)) return fd;
        // Its holder ended meanwhile and removed the file: open it again.
        ::close(fd);
    }
}

void removeSetFiles(int set) {
    for (int number = 0; number <= kLastFetchFile; ++number)
        ::unlink(fetchFileName(kSetFolder, set, number).c_str());
}

int ownSet = -1;
int ownLock = -1;
int suddenEntries[kLastFetchFile + 2] = {-1, -1, -1, -1, -1, -1};

void releaseFetchFiles() {
    for (int& entry : suddenEntries) forgetOnSuddenExit(entry), entry = -1;
    // The first set's files stay, as a lone browser's always have.
    if (ownSet > 0) removeSetFiles(ownSet);
    if (ownLock >= 0) releaseFetchSet(ownSet, ownLock);
    ownSet = ownLock = -1;
}
}  // namespace

int takeFetchSet(int& lockFd) {
    for (int set = 0; set < kMostSets; ++set) {
        const int fd = lockSet(set, true);
        if (fd == -2) return -1;
        if (fd < 0) continue;
        lockFd = fd;
        // Whatever a killed browser left there is not this one's.
        if (set > 0) removeSetFiles(set);
        return set;
    }
    lockFd = -1;
    return -1;
}

void removeFreeFetchSets(int own) {
    // A browser that was killed left its lock file, and its set's files.
    for (int set = 0; set < kMostSets; ++set) {
        if (set == own) continue;
        const int fd = lockSet(set, false);
        if (fd < 0) continue;
        if (set > 0) removeSetFiles(set);
        releaseFetchSet(set, fd);
    }
}

// The lock file is removed while still locked, so that whoever opened it
// meanwhile finds the lock it wins stands for nothing; and only when the
// name still names it: the folder may have been made anew meanwhile, with
// another browser's lock under that name.
void releaseFetchSet(int set, int lockFd) {
    if (lockStands(lockFd, set)) ::unlink(lockFile(set).c_str());
    ::close(lockFd);
}

void removeLeftovers() { removeUnheld(kPartPrefix); }

void claimFetchFiles() {
    ownSet = takeFetchSet(ownLock);
    if (ownSet >= 0) {
        std::atexit(releaseFetchFiles);
        removeFreeFetchSets(ownSet);
        // The first set's files stay, as at exit.
        for (int number = 0; ownSet > 0 && number <= kLastFetchFile; ++number)
            suddenEntries[number] = removeOnSuddenExit(fetchFileName(kSetFolder, ownSet, number));
        suddenEntries[kLastFetchFile + 1] = removeOnSuddenExit(lockFile(ownSet));
        useFetchFiles(kSetFolder, ownSet);
    } else if (!privateFolder().empty()) {
        useFetchFiles(privateFolder(), 0);
    }
}

void claimPrivateFetchFiles() {
    if (privateFolder().empty()) return claimFetchFiles();
    useFetchFiles(privateFolder(), 0);
    // An include without a location shows the slot file an earlier fetch
    // left, which for a window here is the first set's in SYS/: copied,
    // so that the picture is the window's and SYS/ is never written.
    for (int number = 1; number <= kLastFetchFile; ++number) {
        std::error_code absent;
        std::filesystem::copy_file(fetchFileName(kSetFolder, 0, number),
                                   fetchFileName(privateFolder(), 0, number), absent);
    }
}

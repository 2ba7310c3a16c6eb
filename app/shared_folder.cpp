#include "app/shared_folder.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>

#include "base/strings.h"
#include "document/fetch_files.h"

namespace {
// Far more windows than anyone opens in one folder; past it a browser
// keeps its fetch files in its private folder.
constexpr int kMostSets = 100;

std::string lockFile(int set) { return "SYS/VEKT" + decimalText(set) + ".LCK"; }
std::string setSuffix(int set) { return set == 0 ? ".VEK" : "-" + decimalText(set) + ".VEK"; }

// The lock of `set`, or -1 when another holds it; -2 when it cannot be
// made. Lock files are never removed: one removed while another browser
// waits to lock it would let two browsers hold the same set.
int lockSet(int set, bool create) {
    const int fd = ::open(lockFile(set).c_str(),
                          O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0), 0666);
    if (fd < 0) return -2;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
    ::close(fd);
    return -1;
}

void removeSetFiles(int set) {
    for (int number = 0; number <= 4; ++number) ::unlink(fetchSetFile(set, number).c_str());
}

int ownSet = -1;
int ownLock = -1;
std::string ownFolder;

void releaseFetchFiles() {
    // The first set's files stay, as a lone browser's always have.
    if (ownSet > 0) removeSetFiles(ownSet);
    if (ownLock >= 0) ::close(ownLock);
    ownSet = ownLock = -1;
    std::error_code ignored;
    if (!ownFolder.empty()) std::filesystem::remove_all(ownFolder, ignored);
    ownFolder.clear();
}

void releaseAtExit() {
    static bool registered = false;
    if (!registered) std::atexit(releaseFetchFiles);
    registered = true;
}
}  // namespace

std::string fetchSetFile(int set, int number) {
    return "SYS/VEKT0" + decimalText(number) + setSuffix(set);
}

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
    for (int set = 1; set < kMostSets; ++set) {
        if (set == own) continue;
        const int fd = lockSet(set, false);
        if (fd == -2) return;  // sets are taken lowest first: none beyond
        if (fd < 0) continue;
        removeSetFiles(set);
        ::close(fd);
    }
}

std::string privateFolder() {
    if (!ownFolder.empty()) return ownFolder;
    releaseAtExit();
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/nuva-pages-XXXXXX";
    if (::mkdtemp(&pattern[0])) ownFolder = pattern;
    return ownFolder;
}

void claimFetchFiles() {
    releaseAtExit();
    ownSet = takeFetchSet(ownLock);
    if (ownSet >= 0) {
        removeFreeFetchSets(ownSet);
        setFetchFileNames("SYS/VEKT", setSuffix(ownSet));
    } else if (!privateFolder().empty()) {
        setFetchFileNames(privateFolder() + "/VEKT", ".VEK");
    }
}

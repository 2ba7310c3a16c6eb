#include "app/shared_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "base/strings.h"
#include "base/sudden_exit.h"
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
    for (int number = 0; number <= kLastFetchFile; ++number)
        ::unlink(fetchSetFile(set, number).c_str());
}

int ownSet = -1;
int ownLock = -1;
std::string ownFolder;
int ownFolderLock = -1;

const char kPrivatePrefix[] = "nuva-pages-";

std::string temporaryFolder() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

// A private folder is held by a lock on its file "lock", which is locked
// under another name first and only then renamed: a later start never
// finds a "lock" that its maker has not locked yet.
bool lockPrivateFolder(const std::string& folder) {
    const std::string making = folder + "/lock.new", lock = folder + "/lock";
    const int fd = ::open(making.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::rename(making.c_str(), lock.c_str()) != 0) {
        ::close(fd);
        return false;
    }
    ownFolderLock = fd;
    return true;
}

// The same files by fixed names, for a sudden exit (a signal, the display
// gone), which runs no exit handlers: a signal handler may only unlink and
// rmdir what it finds named here.
constexpr int kSuddenFiles = 16;
char suddenFiles[kSuddenFiles][PATH_MAX];
std::atomic<int> suddenFileCount{0};
char suddenFolder[PATH_MAX];
std::atomic<bool> suddenFolderKnown{false};

void removeSuddenly() {
    const int count = suddenFileCount;
    for (int i = 0; i < count; ++i) ::unlink(suddenFiles[i]);
    if (suddenFolderKnown) ::rmdir(suddenFolder);
}

// Copies the path, made absolute, into `into`; false when it does not fit.
bool keepName(const std::string& path, char (&into)[PATH_MAX]) {
    std::error_code ec;
    const std::string absolute = std::filesystem::absolute(path, ec).string();
    if (ec || absolute.size() >= sizeof into) return false;
    std::memcpy(into, absolute.c_str(), absolute.size() + 1);
    return true;
}

void removeOnSuddenExit(const std::string& file) {
    addSuddenExitStep(removeSuddenly);
    const int i = suddenFileCount;
    if (i < kSuddenFiles && keepName(file, suddenFiles[i])) suddenFileCount = i + 1;
}

void removeFolderOnSuddenExit(const std::string& folder) {
    addSuddenExitStep(removeSuddenly);
    for (const char* name : {"lock", "problem.vek"}) removeOnSuddenExit(folder + "/" + name);
    for (int number = 0; number <= kLastFetchFile; ++number)
        removeOnSuddenExit(fetchFileName(folder + "/VEKT", number, ".VEK"));
    if (keepName(folder, suddenFolder)) suddenFolderKnown = true;
}

void releaseFetchFiles() {
    suddenFileCount = 0;
    suddenFolderKnown = false;
    // The first set's files stay, as a lone browser's always have.
    if (ownSet > 0) removeSetFiles(ownSet);
    if (ownLock >= 0) ::close(ownLock);
    ownSet = ownLock = -1;
    std::error_code ignored;
    if (!ownFolder.empty()) std::filesystem::remove_all(ownFolder, ignored);
    if (ownFolderLock >= 0) ::close(ownFolderLock);
    ownFolder.clear();
    ownFolderLock = -1;
}

void releaseAtExit() {
    static bool registered = false;
    if (!registered) std::atexit(releaseFetchFiles);
    registered = true;
}
}  // namespace

std::string fetchSetFile(int set, int number) {
    return fetchFileName("SYS/VEKT", number, setSuffix(set));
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

void removeFreePrivateFolders() {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(temporaryFolder(), ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(kPrivatePrefix, 0) != 0 || it->path().string() == ownFolder) continue;
        struct stat info;
        if (::lstat(it->path().c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
            info.st_uid != ::geteuid())
            continue;
        const int fd = ::open((it->path() / "lock").c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) continue;
        std::error_code ignored;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) std::filesystem::remove_all(it->path(), ignored);
        ::close(fd);
    }
}

std::string privateFolder() {
    if (!ownFolder.empty()) return ownFolder;
    releaseAtExit();
    std::string pattern = temporaryFolder() + "/" + kPrivatePrefix + "XXXXXX";
    if (!::mkdtemp(&pattern[0])) return "";
    if (lockPrivateFolder(pattern)) {
        ownFolder = pattern;
        removeFolderOnSuddenExit(ownFolder);
    } else {
        std::error_code ignored;
        std::filesystem::remove_all(pattern, ignored);
    }
    return ownFolder;
}

void claimFetchFiles() {
    releaseAtExit();
    removeFreePrivateFolders();
    ownSet = takeFetchSet(ownLock);
    if (ownSet >= 0) {
        removeFreeFetchSets(ownSet);
        // The first set's files stay, as at exit.
        for (int number = 0; ownSet > 0 && number <= kLastFetchFile; ++number)
            removeOnSuddenExit(fetchSetFile(ownSet, number));
        setFetchFileNames("SYS/VEKT", setSuffix(ownSet));
    } else if (!privateFolder().empty()) {
        setFetchFileNames(privateFolder() + "/VEKT", ".VEK");
    }
}

void claimPrivateFetchFiles() {
    releaseAtExit();
    removeFreePrivateFolders();
    if (privateFolder().empty()) {
        claimFetchFiles();
        return;
    }
    setFetchFileNames(privateFolder() + "/VEKT", ".VEK");
}

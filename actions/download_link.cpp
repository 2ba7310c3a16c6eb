// Download links save their target in the reader's working directory. A page
// chooses the name, so it is never allowed to replace or write through what
// already stands there, nor to make a hidden dot file. A download that does
// not arrive whole is never left under that name: it is written under a
// hidden name of its own and given its name only once wget reports success.
#include "actions/download_link.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <random>

#include "actions/notice.h"
#include "base/strings.h"
#include "base/sudden_exit.h"
#include "document/geometry.h"
#include "document/renderer.h"
#include "gfx/font.h"
#include "net/transfer.h"

namespace {

// Everything after the last "/", the whole target when it has none.
std::string lastSegment(const std::string& target) {
    int length = static_cast<int>(target.size());
    return rightChars(target, length - findTextLast(target, "/", -1));
}

// lstat, so that a link counts as taken even when it points nowhere.
bool isTaken(const std::string& name) {
    struct stat info;
    return lstat(name.c_str(), &info) == 0;
}

// How often a name is chosen again when another program takes it first.
constexpr int kNameAttempts = 100;

// Makes the hidden file the transfer writes into, in the working directory
// so that the final rename stays on one file system. Its leading dot is one
// downloadName never gives, so it is never a name the reader saves under;
// O_EXCL keeps it from being anything that already stands there. Returns 0
// or the errno.
int createPartFile(std::string& name) {
    std::random_device random;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        char suffix[9];
        snprintf(suffix, sizeof suffix, "%08x", unsigned(random()));
        name = std::string(".nuva-download-") + suffix;
        const int fd =
            open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            close(fd);
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

// Renames, failing with EEXIST instead of replacing what stands at `to`.
// A file system without such a rename gets a second link and the first one
// removed, which cannot replace anything either; one without links, a plain
// rename of a name seen free a moment before.
int renameNoReplace(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
    if (link(from.c_str(), to.c_str()) == 0) {
        unlink(from.c_str());
        return 0;
    }
    if (errno != EPERM && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
    if (isTaken(to)) return EEXIST;
    return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Gives the whole download its name, chosen now: a name taken while the
// transfer ran gets the next number instead of being replaced.
int giveFinalName(const std::string& partName, const std::string& target) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const int error = renameNoReplace(partName, downloadName(target));
        if (error != EEXIST) return error;
    }
    return EEXIST;
}

// The hidden file of the download under way, in a fixed buffer, so that a
// sudden exit (a signal, the display gone) removes it too.
char partBeingWritten[64];
std::atomic<bool> partExists{false};

// Only unlink: a signal handler runs this.
void removePartSuddenly() {
    if (partExists) unlink(partBeingWritten);
}

void notePart(const std::string& name) {
    addSuddenExitStep(removePartSuddenly);
    if (name.size() >= sizeof partBeingWritten) return;
    std::memcpy(partBeingWritten, name.c_str(), name.size() + 1);
    partExists = true;
}

// A few words on why nothing was saved, for the reader.
std::string reasonFor(TransferOutcome outcome) {
    switch (outcome) {
    case TransferOutcome::Done: return "";
    case TransferOutcome::NotFound: return "not found";
    case TransferOutcome::CannotConnect: return "cannot connect";
    case TransferOutcome::CutShort: return "cut short";
    case TransferOutcome::DiskFull: return "disk full";
    case TransferOutcome::Stopped: return "stopped";
    case TransferOutcome::Refused: return "bad location";
    case TransferOutcome::Failed: break;
    }
    return "wget failed";
}

std::string reasonForError(int error) {
    if (error == ENOSPC || error == EDQUOT) return "disk full";
    if (error == ENAMETOOLONG) return "name too long";
    return "cannot save here";
}

// The download as a file under its name; "" when saved, else the reason
// nothing was. The hidden file is removed on every way to failure.
std::string saveDownload(const std::string& target, const std::string& name) {
    const long longest = pathconf(".", _PC_NAME_MAX);
    if (longest > 0 && long(name.size()) > longest) return reasonForError(ENAMETOOLONG);
    std::string partName;
    int error = createPartFile(partName);
    if (error != 0) return reasonForError(error);
    notePart(partName);
    const TransferOutcome outcome = runDownloader(partName, target, TransferKind::Download);
    if (outcome == TransferOutcome::Done) error = giveFinalName(partName, target);
    if (outcome != TransferOutcome::Done || error != 0) unlink(partName.c_str());
    partExists = false;
    return outcome != TransferOutcome::Done ? reasonFor(outcome)
           : error != 0                     ? reasonForError(error)
                                            : "";
}

}  // namespace

std::string downloadName(const std::string& target) {
    std::string name = lastSegment(target);
    // A NUL would cut the name short for the file system, so that the checks
    // below would look at another name than the one written.
    if (name.empty() || name == "." || name == ".." || name.find('\0') != std::string::npos)
        return {};
    // "-" alone would make wget write to its standard output.
    if (name[0] == '.' || name == "-") name = "_" + name;
    if (!isTaken(name)) return name;
    for (int n = 1;; ++n) {
        std::string numbered = name + "." + decimalText(n);
        if (!isTaken(numbered)) return numbered;
    }
}

void downloadFile(const std::string& target) {
    const std::string name = downloadName(target);
    // The message names what was tried even when nothing can be written:
    // the target's own last segment when no name is usable at all.
    fillBox(kPageWindow, 7);
    const std::string shown = name.empty() ? lastSegment(target) : name;
    drawText("Downloading '" + shown + "'", 0, kMessageLeft, kMessageTop, 2);
    announceMessage(kPageWindow.bottom);
    const std::string failure = name.empty() ? "no file name" : saveDownload(target, name);
    renderPage();
    if (!failure.empty()) showNotice("Download failed: " + failure);
}

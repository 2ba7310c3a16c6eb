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

#include <cerrno>
#include <cstring>

#include "actions/notice.h"
#include "actions/save_folder.h"
#include "base/strings.h"
#include "base/temporary_files.h"
#include "document/drawing.h"
#include "document/geometry.h"
#include "document/renderer.h"
#include "gfx/font.h"
#include "net/download_name.h"
#include "net/transfer.h"
#include "platform/access.h"

namespace {

// lstat, so that a link counts as taken even when it points nowhere.
bool isTaken(const std::string& name) {
    struct stat info;
    return lstat(name.c_str(), &info) == 0;
}

// How often the final name is chosen again when another program takes it
// first.
constexpr int kNameAttempts = 100;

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
int giveFinalName(const std::string& partName, const std::string& target, std::string& name) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        name = downloadName(target);
        const int error = renameNoReplace(partName, name);
        if (error != EEXIST) return error;
    }
    return EEXIST;
}

// "12.5 MB": one decimal from a kilobyte on, as wget counts them.
std::string sizeText(int64_t bytes) {
    static const char* const units[] = {"KB", "MB", "GB", "TB"};
    if (bytes < 1024) return decimalText(int32_t(bytes)) + " B";
    double amount = double(bytes) / 1024;
    int unit = 0;
    while (amount >= 1024 && unit < 3) {
        amount /= 1024;
        ++unit;
    }
    char text[32];
    snprintf(text, sizeof text, "%.1f %s", amount, units[unit]);
    return text;
}

// The second line of the download message, redrawn alone a few times a
// second: one band of the page window and a line of text.
void showProgress(const TransferProgress& progress) {
    std::string text = sizeText(progress.received);
    if (progress.total >= 0) text += " of " + sizeText(progress.total);
    text += " at " + sizeText(int64_t(progress.bytesPerSecond)) + "/s";
    const int top = kMessageTop + kMessageLineHeight;
    fillBox({kPageWindow.left, top, kPageWindow.right, top + kMessageLineHeight - 1},
            kWindowColour);
    drawText(text, kLabelColour, kMessageLeft, top, kMessageScale);
    // A change in place: a screen reader hears it as the status's text
    // changing, not as a new message.
    announceMessage(kPageWindow.bottom, false);
}

std::string reasonForError(int error) {
    if (error == ENOSPC || error == EDQUOT) return "disk full";
    if (error == ENAMETOOLONG) return "name too long";
    return "cannot save here";
}

// The download as a file under its name; "" when saved, and then `saved` is
// the name it got; else a few words on why nothing was. The hidden file is
// removed on every way to failure.
std::string saveDownload(const std::string& target, const std::string& name, std::string& saved) {
    const long longest = pathconf(".", _PC_NAME_MAX);
    if (longest > 0 && long(name.size()) > longest) return reasonForError(ENAMETOOLONG);
    // The hidden file the transfer writes into, in the working directory so
    // that the final rename stays on one file system. Its leading dot is one
    // downloadName never gives, so it is never a name the reader saves under.
    HeldPath part;
    int error = holdNewFile(kPartPrefix, part);
    if (error != 0) return reasonForError(error);
    const TransferResult result =
        runDownloader(part.path, target, TransferKind::Download, showProgress);
    const bool done = result.outcome == TransferOutcome::Done;
    if (done) error = giveFinalName(part.path, target, saved);
    letGo(part, !done || error != 0);
    return !done ? result.words : error != 0 ? reasonForError(error) : "";
}

}  // namespace

std::string downloadName(const std::string& target) {
    if (!segmentNamesAFile(target)) return {};
    std::string name = lastSegment(target);
    // "-" alone would make wget write to its standard output.
    if (name[0] == '.' || name == "-") name = "_" + name;
    if (!isTaken(name)) return name;
    for (int n = 1;; ++n) {
        std::string numbered = name + "." + decimalText(n);
        if (!isTaken(numbered)) return numbered;
    }
}

namespace {
// "Saved as 'name'" and the like, within one line of the band: a long name
// keeps its end, which shows the ".1" the message is there to tell.
std::string quotedName(const std::string& words, const std::string& name) {
    const int room = messageLineChars() - int(words.size()) - 2;
    return words + "'" + nameEnd(name, room) + "'";
}
}  // namespace

void downloadFile(const std::string& target) {
    if (!savingRefused().empty()) return showNotice("Download failed:", savingRefused());
    const std::string name = downloadName(target);
    // The message names what was tried even when nothing can be written:
    // the target's own last segment when no name is usable at all.
    fillBox(kPageWindow, kWindowColour);
    const std::string shown = name.empty() ? lastSegment(target) : name;
    drawMessageLine(quotedName("Downloading ", shown), kMessageTop);
    announceMessage(kPageWindow.bottom);
    std::string saved;
    const std::string failure = name.empty() ? "no file name" : saveDownload(target, name, saved);
    renderPage();
    if (!failure.empty())
        showNotice("Download failed: " + failure);
    else if (!saved.empty() && saved != lastSegment(target))
        showNotice(quotedName("Saved as ", saved));
    else
        // The window shows the page again and no message; a screen reader is
        // told the end as it was told the start.
        publishAccessStatus(quotedName("Saved ", saved), true);
}

/*
 * Keeps the reader's bookmarks as link records in bookmarks.vek. bookmarkPage first asks
 * bookmarkRefused whether the page on screen may be kept, then reads the file, lets withBookmark
 * append a record, and writes the result whole with replaceFile. openBookmarks shows the file
 * itself once it holds a link, or a help page of NUVA's own while it holds none.
 */
#include "actions/bookmarks.h"

#include "actions/memory_pages.h"
#include "actions/navigate.h"
#include "actions/notice.h"
#include "actions/save_folder.h"
#include "base/replace_file.h"
#include "document/page_state.h"

const char kBookmarksPage[] = "bookmarks.vek";

namespace {
const char kHeading[] = "#14\r\n$Bookmarks\r\n#15\r\n||\r\n";

// Whether a link record in `text` leads to `location`.
bool leadsTo(const std::string& text, const std::string& location) {
    std::string target;
    // Walks the text a line at a time, dropping a trailing carriage return, so a record counts
    // wherever it stands in the file.
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (linkTarget(line, target) && target == location) return true;
        start = end + 1;
    }
    return false;
}

bool holdsALink(const std::string& text) {
    // A link record is a line that begins with "_", either at the very start of the text or
    // straight after a line end.
    return text.rfind("_", 0) == 0 || text.find("\n_") != std::string::npos;
}

// Why the page on screen cannot be bookmarked; "" when it can.
std::string bookmarkRefused() {
    // A page NUVA wrote for itself goes away when the program ends, so a bookmark to it would lead
    // nowhere.
    if (page.location.empty() || isOwnPage(page.location)) return "there is no page to keep";
    if (!fitsInARecord(page.location)) return "its location holds a line end";
    return savingRefused();
}
}  // namespace

std::string withBookmark(const std::string& text, const std::string& location) {
    // A duplicate returns `text` unchanged, and bookmarkPage tells that case apart by comparing
    // the two strings.
    if (leadsTo(text, location)) return text;
    std::string added = text.empty() ? kHeading : text;
    // An unended last line gets its line end first, so that "abc" becomes "abc\r\n" and the record
    // starts on a line of its own.
    if (added.back() != '\n') added += kLineEnd;
    return added + linkRecord(location, kRowCharacters) + "|" + kLineEnd;
}

void bookmarkPage() {
    std::string failure = bookmarkRefused(), text;
    // The file is read only when nothing refused the bookmark. A missing file reads as empty,
    // which makes the first bookmark begin the page with kHeading.
    if (failure.empty()) readPageFile(kBookmarksPage, text, failure);
    if (!failure.empty()) {
        showNotice("Not bookmarked:", failure);
        return;
    }
    const std::string added = withBookmark(text, page.location);
    if (added == text) {
        showNotice("Already bookmarked");
        return;
    }
    failure = replaceFile(kBookmarksPage, added);
    if (failure.empty())
        showNotice("Bookmarked");
    else
        showNotice("Not bookmarked:", failure);
}

void openBookmarks() {
    std::string text, failure;
    // A file that cannot be read is still opened as a page, so that navigation reports the reason
    // for it.
    if (!readPageFile(kBookmarksPage, text, failure) || holdsALink(text)) {
        // One that cannot be read says why, as any page does.
        navigate(kBookmarksPage);
        return;
    }
    std::string help = std::string(kHeading) +
                       "$No bookmarks yet. Press Ctrl+D on a page to add it here, and Ctrl+B "
                       "to come back to this list." +
                       kLineEnd + "||" + kLineEnd +
                       "$They are kept in bookmarks.vek in your NUVA folder, an ordinary page "
                       "that you may edit as you like." +
                       kLineEnd;
    if (!savingRefused().empty())
        help += std::string("||") + kLineEnd +
                "$Nothing can be saved here now: " + savingRefused() + "." + kLineEnd;
    showOwnPage(kBookmarksPage, help, kBookmarksPage);
}

/*
 * Keeps the reader's history in history.vek. notePageOpened only buffers each location with the
 * current time in `opened`. writeOpenedPages later reads the file, folds the buffered entries in
 * oldest first through withOpenedPage, and writes the file whole. entriesOf turns a page back into
 * entries, one for each link record together with the text record just above it, so the file is
 * rebuilt from its own contents on every write. keepHistory switches recording on or off and
 * discards anything still buffered.
 */
#include "actions/history.h"

#include <ctime>
#include <utility>
#include <vector>

#include "actions/bookmarks.h"
#include "actions/memory_pages.h"
#include "actions/navigate.h"
#include "base/replace_file.h"

const char kHistoryPage[] = "history.vek";

namespace {
const char kHeading[] = "#14\r\n$History: the pages you opened, newest first\r\n#15\r\n||\r\n";
// "2026-12-13 17:21" and two blanks before the link, on the same row.
constexpr int kTimeCharacters = 18;

struct Entry {
    std::string when, location;
};

// Set only by keepHistory. While it is false, nothing is buffered and nothing is written.
bool kept = false;
std::vector<Entry> opened;  // since the last write, oldest first

// The entries of a history page: each link record, with the text record
// just before it as its time.
std::vector<Entry> entriesOf(const std::string& text) {
    std::vector<Entry> entries;
    std::string before, line, target;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (linkTarget(line, target)) {
            // A time is taken only from a text record, one beginning with "$", that stands
            // directly above the link record. Without one the entry gets an empty time.
            const bool timed = !before.empty() && before[0] == '$';
            // Strips the blanks that withOpenedPage padded the time with, so that reading a page
            // and writing it back does not make them grow.
            std::string when = timed ? before.substr(1) : "";
            while (!when.empty() && when.back() == ' ') when.pop_back();
            entries.push_back({when, target});
        }
        before = line;
        start = end + 1;
    }
    return entries;
}

std::string now() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    // Stays empty when localtime_r fails, which gives that entry a blank time.
    char text[32] = "";
    if (localtime_r(&t, &local) != nullptr)
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}
}  // namespace

std::string withOpenedPage(const std::string& text, const std::string& location,
                           const std::string& when) {
    std::vector<Entry> entries = entriesOf(text);
    // Only the newest entry is compared, so a page opened again straight after itself replaces its
    // entry, while an earlier visit further down is kept.
    if (!entries.empty() && entries.front().location == location) entries.erase(entries.begin());
    entries.insert(entries.begin(), {when, location});
    // Truncation drops entries from the end, which holds the oldest.
    if (entries.size() > size_t(kHistoryEntries)) entries.resize(size_t(kHistoryEntries));
    std::string page = kHeading;
    for (const Entry& e : entries) {
        std::string time = "$" + e.when;
        // Pads "$" plus the time to 19 characters: "$2026-12-13 17:21" is 17, so two blanks
        // follow. A longer time is cut to that width.
        time.resize(size_t(kTimeCharacters) + 1, ' ');
        page += time + kLineEnd + linkRecord(e.location, kRowCharacters - kTimeCharacters) + "|" +
                kLineEnd;
    }
    return page;
}

void keepHistory(bool keep) {
    kept = keep;
    opened.clear();
}

void notePageOpened(const std::string& location) {
    if (!kept || location.empty() || location == kHistoryPage || location == kBookmarksPage ||
        !fitsInARecord(location) || isOwnPage(location))
        return;
    opened.push_back({now(), location});
}

void writeOpenedPages() {
    if (opened.empty()) return;
    std::string text, failure;
    // One that cannot be read is left as it is rather than lost.
    if (kept && readPageFile(kHistoryPage, text, failure)) {
        // Folding oldest first leaves the most recent buffered page at the top.
        for (const Entry& e : opened) text = withOpenedPage(text, e.location, e.when);
        replaceFile(kHistoryPage, text);
    }
    // The buffer is emptied whether or not the file was written, so no entry is folded in twice.
    opened.clear();
}

void openHistory() {
    std::string text, failure;
    // An unreadable file, or one with any entry, is opened as itself. Only a readable file with no
    // link records gets the explanatory page.
    if (!readPageFile(kHistoryPage, text, failure) || !entriesOf(text).empty()) {
        navigate(kHistoryPage);
        return;
    }
    const std::string why =
        kept ? "$No pages yet: every page you open from now on is added here, the newest "
               "first, and Ctrl+H shows them."
             : "$NUVA keeps the pages you open only in your own NUVA folder, and only when it "
               "can write there: in this folder it keeps none.";
    showOwnPage(kHistoryPage, std::string(kHeading) + why + kLineEnd, kHistoryPage);
}

// Mistakes of a page that the browser draws without a word: bytes that show
// as something else than the author typed, records that lay out otherwise
// than they look in an editor, targets that lead round in a circle.
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "base/numbers.h"
#include "check/check_internal.h"
#include "document/geometry.h"
#include "document/page_state.h"
#include "document/pass_layout.h"
#include "net/download_name.h"
#include "net/transfer.h"

namespace fs = std::filesystem;

namespace {

// Only the first tab in the drawn part is reported. Its column is the tab's offset inside that
// part plus the column where the part starts: for "$ab\tc" the part starts at column 2 and the tab
// sits at offset 2, giving column 4. An empty line yields an empty drawn part, so `line[0]` is
// read only when a tab was found.
void tabInText(CheckRun& run, std::string_view line) {
    const std::string_view drawn = drawnPart(line);
    const size_t tab = drawn.find('\t');
    if (tab == std::string_view::npos) return;
    report(run, run.line, kTabInText,
           std::string("a tab (byte 9) in the ") + (line[0] == '$' ? "text" : "label") +
               " is drawn as a small circle, not as blanks, and is no place to wrap; write "
               "blanks instead",
           columnOf(run, drawn) + int64_t(tab));
}

// Every byte after the tag counts as one empty row, extra '|' included. For "|| x" the stray byte
// is at index 2 (column 3), there are other characters than blanks, and 3 rows are reported. A
// record of '|' alone, or "|||", gives no finding.
void lineBreakPayload(CheckRun& run, std::string_view line) {
    if (line.empty() || line[0] != '|') return;
    const size_t stray = line.find_first_not_of('|', 1);
    if (stray == std::string_view::npos) return;
    // True when everything from the first stray byte onward is blanks or tabs; it only changes the
    // wording.
    const bool blanks = line.find_first_not_of(" \t", stray) == std::string_view::npos;
    const std::string rows = std::to_string(line.size() - 1);
    report(run, run.line, kBreakPayload,
           std::string("the line break record goes on after its '|' with ") +
               (blanks ? "blanks" : "other characters") +
               ", and every character of its payload adds an empty row: it leaves " + rows +
               " empty row" + (rows == "1" ? "" : "s") +
               "; write '|' alone, and one more '|' for each empty row you want",
           int64_t(stray) + 1);
}

// The target of a page's refresh, as the browser is left with it after
// reading the page (the last refresh record wins); "" without one.
std::string refreshTargetIn(const std::string& file) {
    // Reads another page the way the browser would. A Ctrl-Z (byte 26) cuts its line and ends the
    // reading after that line, and a trailing CR is dropped. A file that cannot be opened yields
    // "", which ends the round in refreshLoop.
    std::ifstream in(file, std::ios::binary);
    std::string line, target;
    while (std::getline(in, line)) {
        const size_t stop = line.find('\x1a');
        if (stop != std::string::npos) line.erase(stop);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Without '>' the whole payload is the target, as refreshNote describes. A later refresh
        // record overwrites an earlier one.
        if (!line.empty() && line[0] == '~') {
            const size_t greater = line.find('>', 1);
            target = greater == std::string::npos ? line.substr(1) : line.substr(greater + 1);
        }
        if (stop != std::string::npos) break;
    }
    return target;
}

// Two spellings of one file must compare equal for loop detection: weakly_canonical resolves what
// exists, and on error a lexical normalisation is used instead.
fs::path canonicalFile(const std::string& file) {
    std::error_code failed;
    const fs::path path = fs::weakly_canonical(file, failed);
    return failed ? fs::path(file).lexically_normal() : path;
}

}  // namespace

// The view points into `line`, so columnOf can place findings on it. For "_Home>index.txt" it is
// "Home"; for "_index.txt" it is empty.
std::string_view drawnPart(std::string_view line) {
    if (line.empty()) return {};
    if (line[0] == '$') return line.substr(1);
    if (line[0] != '_' && line[0] != '^') return {};
    const size_t greater = line.find('>', 1);
    return greater == std::string_view::npos ? std::string_view() : line.substr(1, greater - 1);
}

void strayCharacters(CheckRun& run, std::string_view line) {
    tabInText(run, line);
    lineBreakPayload(run, line);
}

// Fires only for a label of exactly kWrapWidth bytes whose record began at cursor x 0. A longer
// one is labelPastEdge's finding.
void labelOfWholeRow(CheckRun& run, const PassEvent& e) {
    if (e.part.size() != size_t(kWrapWidth) || run.recordStartX != 0) return;
    report(run, run.line, kLabelRowAbove,
           "the " + std::string(run.lineText[0] == '^' ? "download link's" : "link's") +
               " label is " + std::to_string(kWrapWidth) +
               " characters: a row holds that many, but a link fits on a row only up to " +
               std::to_string(kWrapWidth - 1) +
               ", so the browser breaks the line before it and leaves an empty row above it; "
               "shorten the label by one character",
           columnOf(run, e.part));
}

// Local targets are left to checkTarget; only a remote target whose last segment names no file is
// reported.
void downloadWithoutName(CheckRun& run, std::string_view targetText) {
    const std::string target(targetText);
    if (!isRemote(target) || segmentNamesAFile(target)) return;
    const std::string segment = lastSegment(target);
    report(run, run.line, kDownloadNoName,
           "the download link's target " + ::quoted(target, 200) +
               (segment.empty() ? std::string(" ends in \"/\"") : " ends in " + ::quoted(segment)) +
               ", which gives no file name to save under: the browser says \"Download failed: "
               "no file name\"; link to the file itself",
           columnOf(run, targetText));
}

// Skipped when the page was served. The insert makes each refresh line followed once over all
// passes, not once per pass.
void refreshLoop(CheckRun& run, std::string_view seconds, std::string_view target) {
    if (run.served || !run.refreshesFollowed.insert(run.line).second) return;
    const fs::path self = canonicalFile(page.location);
    std::string next = localFileOf(run, std::string(target));
    if (next.empty()) return;
    fs::path at = canonicalFile(next);
    if (at == self) {
        // A self-refresh is reported only when its delay, as roundToInt makes it, is 0 or less.
        if (roundToInt(parseNumber(std::string(seconds))) > 0) return;
        report(run, run.line, kRefreshLoop,
               "the refresh leads to this page itself within a second: the browser opens it "
               "again and again, at its top, every second, so it can never be scrolled nor "
               "read in peace; give it a delay, or lead elsewhere",
               columnOf(run, target));
        return;
    }
    // The chain shown in the message, starting with this record's own target.
    std::string round = quoted(target, 200);
    std::set<fs::path> seen = {self};
    // A round that does not pass this page again is another page's finding.
    for (int step = 0; step < 64 && seen.insert(at).second; ++step) {
        const std::string onward = refreshTargetIn(at.string());
        if (onward.empty() || (next = localFileOf(run, onward)).empty()) return;
        round += " -> " + quoted(onward, 200);
        at = canonicalFile(next);
        if (at != self) continue;
        report(run, run.line, kRefreshLoop,
               "the refresh leads round back to this page (" + round +
                   "): a reader who stays is sent round these pages for ever; end the round "
                   "on a page without a refresh",
               columnOf(run, target));
        return;
    }
}

bool scanEmptyLines(const std::string& path, CheckRun& run, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the page again";
        return false;
    }
    // The line of the first empty line after a text, 0 while none is pending.
    int64_t line = 0, pending = 0;
    char lastTag = 0;
    for (std::string text; std::getline(in, text);) {
        ++line;
        const size_t stop = text.find('\x1a');
        if (stop != std::string::npos) text.erase(stop);
        if (!text.empty() && text.back() == '\r') text.pop_back();
        const bool isText = !text.empty() && (text[0] == '$' || text[0] == '"');
        if (text.empty()) {
            // Only the first empty line of a run is kept, and only right after a text record.
            if (pending == 0 && (lastTag == '$' || lastTag == '"')) pending = line;
        } else {
            if (pending != 0 && isText)
                report(run, pending, kEmptyLineInText,
                       "an empty line has no effect in a page: the texts before and after it "
                       "run together on one row, as if it were not there; to start a new "
                       "row put a line break record ('|') here, or '||' for an empty row "
                       "between");
            // Any non-empty line clears the pending line, so text, empty line, a non-text record,
            // then text is not reported.
            pending = 0;
            lastTag = text[0];
        }
        // The page ends at Ctrl-Z, as in refreshTargetIn.
        if (stop != std::string::npos) break;
    }
    return true;
}

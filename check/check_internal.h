// Shared by the parts of the page checker: what it learns about one page.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "base/folders.h"
#include "check/check.h"
#include "document/page_state.h"
#include "document/pass_notes.h"

// One finding of each kind a line; their order on a line is this order.
enum FindingKind {
    kNoTag,
    kCtrlZ,
    kLoneReturn,
    kNulByte,
    kHighBytes,
    kTabInText,
    kEmptyLineInText,
    kBreakPayload,
    kNotANumber,
    kNotWhole,
    kColourRange,
    kCodeRange,
    kNoLabel,
    kNoTarget,
    kLabelRowAbove,
    kDeadLink,
    kRefreshSeconds,
    kRefreshTarget,
    kRefreshBelow,
    kRefreshLoop,
    kFormDropped,
    kFormNoAction,
    kTargetMissing,
    kDownloadNoName,
    kNotPublished,
    kPreviewAddress,
    kRemoteFailed,
    kFieldUnregistered,
    kFieldNoName,
    kSubmitUnregistered,
    kSubmitAtMargin,
    kFirstRow,
    kNeverUsable,
    kPastRightEdge,
    kFrameOverRowAbove,
    kIncludeDropped,
    kIncludeEmpty,
    kIncludeLocal,
    kFragmentHighBytes,
    kCutShort,
};

struct CheckRun {
    // The pass being listened to.
    int64_t line = 0;           // of the record being carried out
    std::string_view lineText;  // valid while that record is carried out
    int32_t position = -1;      // scroll row of the pass that draws, -1 none
    bool deadLinkSeen = false;  // this pass has reported its first dead link
    bool cutShort = false;      // this pass stopped inside a record
    int64_t fieldLine[kFormCount + 1][kFieldsPerForm + 1] = {};
    int64_t submitLine[kFormCount + 1] = {};

    // The whole page, over every pass.
    std::vector<Finding> findings;
    std::set<std::pair<int64_t, int>> reported;
    std::set<int64_t> usable;          // field and submit lines clickable somewhere
    std::map<int64_t, int> fieldForm;  // registered field line -> its form
    std::set<int> formsWithSubmit;
    int64_t firstWindowLines = -1;  // lines the pass at scroll row 0 read
    int32_t recordStartX = 0;       // the cursor when the record being carried out began
    // Findings of a kind that may come more than once a line, at different columns.
    std::set<std::tuple<int64_t, int, int64_t>> reportedAt;
    std::set<int64_t> refreshesFollowed;  // refresh lines whose chain has been followed

    // Where targets are looked for: the folder the browser will run in, and
    // the page's own; both absolute.
    std::string root, pageFolder;
    std::string rootShown;  // how messages name the root
    // (how a target is used, the target) -> problem, "" none: a target that
    // is fine for a link may be no good for a download.
    std::map<std::pair<int, std::string>, std::string> localVerdicts;
    RemoteTargets* remote = nullptr;  // where remote targets are gathered, if anywhere
    // Where the site is served from ("" when it is not), and whether the
    // page itself was fetched from there.
    std::string publishedAt;
    bool served = false;
};

enum class TargetUse { Link, Download, Refresh, FormAction, Include };
// The http:// location a local target should have on the server, "" when
// it names no file of the site.
std::string publishedLocation(const CheckRun& run, const std::string& target);

// Notes a location a record leads to: a local one is looked for from the
// root, a remote one gathered.
void checkTarget(CheckRun& run, std::string_view target, TargetUse use);
// Turns one note of the renderer into findings.
void takeNote(CheckRun& run, const PassEvent& event);
// After a pass: what only the finished pass can tell (the tables it left,
// whether the page ended inside it).
void finishPassNotes(CheckRun& run);
// After every pass: what only all passes together can tell.
void finishPageNotes(CheckRun& run);
// The length of the well-formed UTF-8 sequence of two or more bytes at
// `at`, 0 when there is none; its code point in `code`.
size_t utf8SequenceAt(std::string_view s, size_t at, uint32_t& code);
// What of a text, link or download link record is drawn: the text, or the
// label before the first '>' (none without one: the whole payload is then
// the target); empty for other records.
std::string_view drawnPart(std::string_view line);
// Text and labels saved as UTF-8 (a line as it is read).
void highBytes(CheckRun& run, std::string_view line);
// A link or download link label wider than the window (its note).
void labelPastEdge(CheckRun& run, const PassEvent& e);
// A field whose frame underlines what the row above shows (its note).
void frameOverRowAbove(CheckRun& run, const PassEvent& e);
// `column`: the byte of the line where the finding shows, counted from 1.
void report(CheckRun& run, int64_t line, FindingKind kind, std::string message, int64_t column = 1);
// The same for a kind that may be found at several columns of one line.
void reportAt(CheckRun& run, int64_t line, FindingKind kind, std::string message, int64_t column);

// Mistakes of layout that only the record's own bytes show, on every line
// read: a tab in what is drawn, a line break with stray characters.
void strayCharacters(CheckRun& run, std::string_view line);
// A link or download link label of a whole row at the start of a row (its note).
void labelOfWholeRow(CheckRun& run, const PassEvent& e);
// A download link whose target gives no name to save under.
void downloadWithoutName(CheckRun& run, std::string_view target);
// A refresh that sends the reader round: to the page itself at once, or
// through other pages back to it.
void refreshLoop(CheckRun& run, std::string_view seconds, std::string_view target);
// What a fetched fragment's first line, shown as text, holds that the
// font cannot show (the include's note).
void fragmentText(CheckRun& run, std::string_view location, int slot);
// Text records parted by empty lines, which the browser runs together:
// read from the page's lines once, before the passes.
bool scanEmptyLines(const std::string& path, CheckRun& run, std::string& error);
// Why `path` (as written in a page, from `base`) cannot be opened, to end
// a finding: it is a folder, or a name whose case differs; "" for a file
// that is plainly not there.
std::string whyMissing(const std::string& base, const std::string& path);
// `what` (whose target, and the target) when `target` names no file the
// browser can open from the root, saying why and what may have been meant;
// "" when it names one.
std::string missingFileProblem(const CheckRun& run, const std::string& what,
                               const std::string& target);
// The path of the site's file that the server publishing it serves for an
// http:// target under `publishedAt` (without a query); "" for any other.
std::string publishedPath(const CheckRun& run, const std::string& target);
// Whether an http:// location names this machine: a preview's address.
bool isLoopback(const std::string& location);
// The local file a target is read from, or served from when the site is
// published; "" when it is remote or names no file the checker can find.
std::string localFileOf(const CheckRun& run, const std::string& target);
// Columns as an editor counts them: characters (UTF-8 ones whole, each
// other byte one), not bytes; for every finding and remote place of a page.
void countColumnsInCharacters(const std::string& path, std::vector<Finding>& findings,
                              RemoteTargets* remote);
// The column of a part of the record being carried out (a view into it), 1
// for anything else.
int64_t columnOf(const CheckRun& run, std::string_view part);
// A payload as it can be shown in a message: at most `shown` bytes (a few
// dozen unless said), each byte that is not printable ASCII written as \xNN.
std::string quoted(std::string_view text, size_t shown = 32);

// The program's private folder, where the checker writes all it writes;
// "", with `error` set, when it cannot be made.
std::string checkingFolder(std::string& error);
// Enters that folder, with an empty SYS/ in it, so that nothing is written
// beside the page or in the user's SYS/.
bool enterCheckingFolder(EnteredDirectory& entered, std::string& error);

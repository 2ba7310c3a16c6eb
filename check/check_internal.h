// Shared by the parts of the page checker: what it learns about one page.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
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
    kNotANumber,
    kNotWhole,
    kColourRange,
    kCodeRange,
    kNoLabel,
    kNoTarget,
    kDeadLink,
    kRefreshSeconds,
    kRefreshTarget,
    kRefreshBelow,
    kFormDropped,
    kFormNoAction,
    kTargetMissing,
    kNotPublished,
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
// Text and labels saved as UTF-8 (a line as it is read).
void highBytes(CheckRun& run, std::string_view line);
// A link or download link label wider than the window (its note).
void labelPastEdge(CheckRun& run, const PassEvent& e);
// A field whose frame underlines what the row above shows (its note).
void frameOverRowAbove(CheckRun& run, const PassEvent& e);
// `column`: the byte of the line where the finding shows, counted from 1.
void report(CheckRun& run, int64_t line, FindingKind kind, std::string message, int64_t column = 1);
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

// Shared by the parts of the page checker: what it learns about one page.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "check/check.h"
#include "document/page_state.h"
#include "document/pass_notes.h"

// One finding of each kind a line; their order on a line is this order.
enum FindingKind {
    kNoTag,
    kCtrlZ,
    kLoneReturn,
    kNulByte,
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
    kRemoteFailed,
    kFieldUnregistered,
    kFieldNoName,
    kSubmitUnregistered,
    kSubmitAtMargin,
    kFirstRow,
    kNeverUsable,
    kPastRightEdge,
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
};

enum class TargetUse { Link, Download, Refresh, FormAction, Include };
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
void report(CheckRun& run, int64_t line, FindingKind kind, std::string message);
// A payload as it can be shown in a message: at most `shown` bytes (a few
// dozen unless said), each byte that is not printable ASCII written as \xNN.
std::string quoted(std::string_view text, size_t shown = 32);

// The working directory for the length of a scope.
class EnteredDirectory {
public:
    bool enter(const std::string& path, std::string& error);
    ~EnteredDirectory();

private:
    std::string previous_;
};

// The program's private folder, where the checker writes all it writes;
// "", with `error` set, when it cannot be made.
std::string checkingFolder(std::string& error);
// Enters that folder, with an empty SYS/ in it, so that nothing is written
// beside the page or in the user's SYS/.
bool enterCheckingFolder(EnteredDirectory& entered, std::string& error);

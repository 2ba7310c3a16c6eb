// nuva-shot's warnings, in the words the browser's notices use.
#include "app/shot_warnings.h"

#include <cstdio>

#include "base/textfile.h"
#include "document/fetch_files.h"
#include "document/renderer.h"
#include "net/transfer.h"

namespace {

void warn(const std::string& message) { std::fprintf(stderr, "nuva-shot: %s\n", message.c_str()); }

void reportTransfer(const std::string& outputName, const std::string& location,
                    const TransferResult& result) {
    // A transfer that finished is not reported; every other outcome is a warning.
    if (result.outcome == TransferOutcome::Done) return;
    // The page goes to fetchedPageFile(), so any other output name is a fragment.
    const char* what = outputName == fetchedPageFile() ? "page" : "fragment";
    warn(std::string("cannot fetch ") + what + " " + location + ": " + reasonText(result));
}

}  // namespace

void warnIfPageUnreadable(const std::string& location) {
    // Remote pages are fetched, so a failure shows up through the transfer warnings instead.
    if (isRemote(location)) return;
    const std::string reason = unreadableReason(location);
    if (!reason.empty())
        warn("cannot read page " + location + ": " + reason + "; it is drawn as an empty page");
}

void startTransferWarnings() { observeTransfers(reportTransfer); }

// Passing nullptr stops the reporting that startTransferWarnings began.
void endTransferWarnings() { observeTransfers(nullptr); }

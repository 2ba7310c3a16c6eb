// Moving to a location: one level of back history, the address bar, a fresh
// per-page state, the fetch of a remote page, and the render.
#include "actions/navigate.h"

#include "actions/history.h"
#include "actions/notice.h"
#include "base/strings.h"
#include "base/textfile.h"
#include "document/drawing.h"
#include "document/fetch_files.h"
#include "document/geometry.h"
#include "document/page_state.h"
#include "document/renderer.h"
#include "gfx/font.h"
#include "net/transfer.h"

namespace {

bool failuresShown = true;

// Why the page at `location` cannot be had, as words and a detail; no words
// when it can, or when there is nothing to say (a stop the reader asked
// for, the empty location that stands for no page at all).
TransferResult pageFailure(const std::string& location, const TransferResult& fetched) {
    if (isRemote(location))
        return fetched.outcome == TransferOutcome::Stopped ? TransferResult{} : fetched;
    if (location.empty()) return {};
    return {TransferOutcome::Failed, unreadableReason(location), ""};
}

// The location and the detail, on the notice's one line of small letters:
// a location too long for it loses its start, never the reason.
std::string locationAndDetail(const std::string& location, const std::string& detail) {
    const std::string suffix = detail.empty() ? "" : " (" + detail + ")";
    const int room = int((kPageWindow.right - kMessageLeft) / kCellWidth) - int(suffix.size());
    if (int(location.size()) <= room || room <= 3) return location + suffix;
    return "..." + rightChars(location, room - 3) + suffix;
}

void showAddress() {
    fillBox(inset(kAddressBar.outline, 1), kWindowColour);
    drawTextEnd(kAddressBar.outline, page.addressText, kAddressBarChars, kLabelColour);
}

// Fetches a remote page into its file while "Loading..." shows.
TransferResult fetchRemotePage() {
    if (!isRemote(page.location)) return {};
    fillBox(kPageWindow, kWindowColour);
    drawText("Loading...", kLabelColour, kMessageLeft, kMessageTop, kLoadingScale);
    return runDownloader(fetchedPageFile(), page.location, TransferKind::Page);
}

// Over the page just drawn, the notice of why it could not be had.
void noticeFailure(const std::string& location, const TransferResult& fetched) {
    const TransferResult failure =
        failuresShown ? pageFailure(location, fetched) : TransferResult{};
    if (failure.words.empty()) return;
    showNotice("Cannot open: " + failure.words, locationAndDetail(location, failure.detail));
}

}  // namespace

void showPageFailures(bool shown) { failuresShown = shown; }

// Taken by value: callers pass PageState strings (previousLocation, a link's
// target, ...) that change below, so the copy must be made before anything.
void navigate(std::string location) {
    std::string oldLocation = page.location;
    page.location = location;
    page.addressText = location;
    showAddress();
    page.previousLocation = oldLocation;
    resetForNavigation();
    const TransferResult fetched = fetchRemotePage();
    renderPage();
    noticeFailure(location, fetched);
    // The history keeps the pages that could be had.
    if (pageFailure(location, fetched).words.empty()) notePageOpened(location);
}

void reloadPage() {
    const int32_t row = page.scrollRow;
    page.addressText = page.location;
    showAddress();
    // The reset empties the fragment cache, so the fragments are fetched
    // again with the page.
    resetForNavigation();
    page.scrollRow = row;
    const TransferResult fetched = fetchRemotePage();
    // A page that now ends above the row shows an empty window.
    renderPageAgain();
    noticeFailure(page.location, fetched);
}

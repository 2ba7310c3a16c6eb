// Moving to a location: one level of back history, the address bar, a fresh
// per-page state, the fetch of a remote page, and the render.
#include "actions/navigate.h"

#include "base/strings.h"
#include "document/fetch_files.h"
#include "document/geometry.h"
#include "document/page_state.h"
#include "document/renderer.h"
#include "gfx/font.h"
#include "net/transfer.h"

namespace {
void showAddress() {
    const IntRect interior = inset(kAddressBar.outline, 1);
    fillBox(interior, 7);
    drawText(rightChars(page.addressText, kAddressBarChars), 0, int(interior.left + 1),
             int(interior.top), 1);
}

// Fetches a remote page into its file while "Loading..." shows.
void fetchRemotePage() {
    if (!isRemote(page.location)) return;
    fillBox(kPageWindow, 7);
    drawText("Loading...", 0, kMessageLeft, kMessageTop, 5);
    runDownloader(fetchedPageFile(), page.location, TransferKind::Page);
}
}  // namespace

// Taken by value: callers pass PageState strings (previousLocation, a link's
// target, ...) that change below, so the copy must be made before anything.
void navigate(std::string location) {
    std::string oldLocation = page.location;
    page.location = location;
    page.addressText = location;
    showAddress();
    page.previousLocation = oldLocation;
    resetForNavigation();
    fetchRemotePage();
    renderPage();
}

void reloadPage() {
    const int32_t row = page.scrollRow;
    page.addressText = page.location;
    showAddress();
    // The reset empties the fragment cache, so the fragments are fetched
    // again with the page.
    resetForNavigation();
    page.scrollRow = row;
    fetchRemotePage();
    // A page that now ends above the row shows an empty window.
    renderPageAgain();
}

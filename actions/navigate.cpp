// Moving to a location: one level of back history, the address bar, a fresh
// per-page state, the fetch of a remote page, and the render.
#include "actions/navigate.h"

#include "base/strings.h"
#include "document/drawing.h"
#include "document/fetch_files.h"
#include "document/geometry.h"
#include "document/page_state.h"
#include "document/renderer.h"
#include "gfx/font.h"
#include "net/transfer.h"

// Taken by value: callers pass PageState strings (previousLocation, a link's
// target, ...) that change below, so the copy must be made before anything.
void navigate(std::string location) {
    std::string oldLocation = page.location;
    page.location = location;
    page.addressText = location;

    fillBox(inset(kAddressBar.outline, 1), kWindowColour);
    drawTextEnd(kAddressBar.outline, page.addressText, kAddressBarChars, kLabelColour);

    page.previousLocation = oldLocation;
    resetForNavigation();

    if (isRemote(page.location)) {
        fillBox(kPageWindow, kWindowColour);
        drawText("Loading...", kLabelColour, kMessageLeft, kMessageTop, kLoadingScale);
        runDownloader(fetchedPageFile(), page.location, TransferKind::Page);
    }
    renderPage();
}

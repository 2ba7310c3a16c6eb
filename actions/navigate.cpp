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

    const IntRect interior = inset(kAddressBar.outline, 1);
    fillBox(interior, 7);
    drawText(rightChars(page.addressText, kAddressBarChars), 0, int(interior.left + 1),
             int(interior.top), 1);

    page.previousLocation = oldLocation;
    resetForNavigation();

    if (isRemote(page.location)) {
        fillBox(kPageWindow, 7);
        drawText("Loading...", 0, kMessageLeft, kMessageTop, 5);
        runDownloader(fetchedPageFile(), page.location, TransferKind::Page);
    }
    renderPage();
}

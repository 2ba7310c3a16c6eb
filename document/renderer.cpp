// One rendering pass: the page file from its first record, laid out in
// full above the window, drawn inside it, and stopped once it is full.
#include "document/renderer.h"
#include <string>
#include "base/strings.h"
#include "base/textfile.h"
#include "document/layout.h"
#include "document/page_state.h"
#include "document/pass_notes.h"

namespace {

std::string pageFile() {
    return isRemote(page.location) ? kFetchedPageFile : page.location;
}

// Clears what lies below the end of a page that ends inside the window.
void finishPass(const Layout& L, bool endOfFile) {
    if (!endOfFile || !L.drawing) {
        page.atEnd = 0;
        return;
    }
    page.atEnd = 1;
    if (L.row <= kWindowRows - 1) fillBox(restOfRow(L.cursorX, L.row), L.fillColour);
    if (L.row <= kWindowRows - 2) fillBox(rowsBelow(L.row), L.fillColour);
}

}  // namespace

void renderPage() {
    FileHandle file;
    openFile(file, pageFile(), FileMode::Input);
    resetForPass();
    Layout L;
    windowChecks(L);
    if (isOpen(file)) {
        // The first line is read untested, so an empty file is one empty line.
        std::string line;
        do {
            readLine(file, line);
            if (passWatcher) passWatcher({PassNote::LineRead, L, line, {}, 0, 0, 0});
            carryOutRecord(L, line);
        } while (!L.stopped && !atEndOfFile(file));
    }
    finishPass(L, atEndOfFile(file));
    closeFile(file);
}

bool isRemote(const std::string& location) {
    // Only this exact lower-case prefix: "HTTP://x" is a local path.
    return leftChars(location, 7) == "http://";
}

void scrollPageDown() {
    page.scrollRow += kScrollStep;
    renderPage();
}

void scrollPageUp() {
    page.scrollRow -= kScrollStep;
    renderPage();
}

// One rendering pass: the page file from its first record, laid out in
// full above the window, drawn inside it, and stopped once it is full.
#include "document/renderer.h"

#include <string>

#include "base/textfile.h"
#include "document/drawing.h"
#include "document/fetch_files.h"
#include "document/geometry.h"
#include "document/page_state.h"
#include "document/pass_notes.h"
#include "document/records.h"
#include "document/renderer_internal.h"
#include "net/transfer.h"
#include "platform/access.h"

namespace {

uint64_t passCount = 0;

// Clears what lies below the end of a page that ends inside the window,
// and with `emptyAbove` the whole window when the page ends above it.
void finishPass(const PassLayout& pass, bool endOfFile, bool emptyAbove) {
    if (!endOfFile || !pass.drawing) {
        page.atEnd = 0;
        if (endOfFile && emptyAbove) fillBox(kPageWindow, pass.fillColour);
        return;
    }
    page.atEnd = 1;
    if (pass.row <= kWindowRows - 1) fillBox(restOfRow(pass.cursorX, pass.row), pass.fillColour);
    if (pass.row <= kWindowRows - 2) fillBox(rowsBelow(pass.row), pass.fillColour);
}

void readAndCarryOut(FileHandle& file, PassLayout& pass, std::string& line) {
    readLine(file, line);
    if (passWatcher) passWatcher({PassNote::LineRead, pass, line});
    carryOutRecord(pass, line);
}

void renderPass(bool emptyAbove) {
    ++passCount;
    publishAccessStatus("");  // the page comes back over any message
    FileHandle file;
    openFile(file, pageFileName(), FileMode::Input);
    resetForPass();
    PassLayout pass;
    startOrStopDrawing(pass);
    std::string line;
    // The first line is read untested, so an empty file is one empty line.
    if (isOpen(file)) readAndCarryOut(file, pass, line);
    while (isOpen(file) && !pass.stopped && !atEndOfFile(file)) readAndCarryOut(file, pass, line);
    finishPass(pass, atEndOfFile(file), emptyAbove);
    closeFile(file);
}

}  // namespace

std::string pageFileName() { return isRemote(page.location) ? fetchedPageFile() : page.location; }

uint64_t passesDrawn() { return passCount; }

void renderPage() { renderPass(false); }

void renderPageAgain() { renderPass(true); }

void renderPageFrom(const PassResume& from) {
    ++passCount;
    publishAccessStatus("");
    FileHandle file;
    openFile(file, pageFileName(), FileMode::Input);
    seekLine(file, from.nextLine);
    PassLayout pass = from.layout;
    startOrStopDrawing(pass);
    if (from.left.tag == kWholeRecord) {
        carryOutRecord(pass, from.line);
    } else {
        carryOutRest(pass, from.left);
    }
    std::string line;
    while (isOpen(file) && !pass.stopped && !atEndOfFile(file)) readAndCarryOut(file, pass, line);
    finishPass(pass, atEndOfFile(file), false);
    closeFile(file);
}

void scrollPageDown() {
    page.scrollRow += kScrollStep;
    renderPage();
}

void scrollPageUp() {
    page.scrollRow -= kScrollStep;
    renderPage();
}

// The browser's interaction: one key per pass, the mouse poll, the timed
// refresh, and while the left button alone is down, the click dispatch over
// the page's links, forms and fields and then the fixed controls, in order.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "actions/download_link.h"
#include "actions/editbox.h"
#include "actions/forms.h"
#include "actions/navigate.h"
#include "actions/notice.h"
#include "app/access_view.h"
#include "app/browser.h"
#include "app/settings.h"
#include "app/window_layout.h"
#include "base/file_watch.h"
#include "base/numbers.h"
#include "base/strings.h"
#include "base/timer.h"
#include "document/geometry.h"
#include "document/page_state.h"
#include "document/renderer.h"
#include "gfx/font.h"
#include "gfx/surface.h"
#include "net/transfer.h"

namespace {
const std::string kUpKey = "\xFFH";
const std::string kDownKey = "\xFFP";
constexpr int kEscapeScanCode = 1;
// Waiting for input with no deadline: every key, key flag and mouse change
// wakes the loop at once, so an idle window costs nothing.
constexpr int kUntilInput = -1;
// While the left button is held no input may come for a long time, yet the
// next pass must still see it down: a press that ended an address-bar edit
// acts on "Go" in the pass after.
constexpr int kHeldWaitMs = 10;
// A press of Escape shorter than this is a tap, which only stops transfers.
constexpr double kEscapeTapSeconds = 0.5;

// Whether the latest mouse poll shows the left button alone down strictly
// inside a page element's hit rectangle.
bool elementHit(const IntRect& hit) {
    return page.mouseButtons == 1 && strictlyInside(hit, page.mouseX, page.mouseY);
}

// Follows, or downloads the target of, each link the click is on.
void dispatchClickToLinks() {
    for (int i = 1; i <= kLinkCount; ++i) {
        const LinkEntry& link = page.links[i];
        if (link.kind == LinkKind::None) continue;
        if (!elementHit(elementBox(link.x, link.row, kCellWidth * int64_t(link.length)))) continue;
        // Copies: rendering the next page rewrites the table entry.
        std::string target = link.target;
        if (link.kind == LinkKind::Navigate)
            navigate(target);
        else
            downloadFile(target);
        waitForRelease();
    }
}

void editFormField(FieldEntry& field) {
    page.refreshAt = 0;
    const IntRect box = fieldBox(field.x, field.row);
    field.value = editField(int(box.left), int(box.top), int(box.right), field.value,
                            field.fillColour, field.textColour);
    // The text stays where the entry box showed it; the renderer's own
    // drawing of the field comes back with the next pass.
    fillBox(box, field.fillColour);
    outlineBox(box, field.textColour);
    drawText(rightChars(field.value, 7), field.textColour, int(box.left + 2), int(box.top + 1), 1);
}

// Submits each form whose button the click is on, and opens each field it
// is on for editing; a form whose button is off the window takes no click.
void dispatchClickToForms() {
    for (int f = 1; f <= kFormCount; ++f) {
        if (page.forms[f].row == 0) continue;
        const FormEntry& form = page.forms[f];
        if (elementHit(elementBox(form.x, form.row, kSubmitWidth))) submitForm(f);
        for (int j = 1; j <= kFieldsPerForm; ++j) {
            FieldEntry& field = page.fields[f][j];
            if (field.row == 0) continue;
            if (elementHit(fieldHitArea(field.x, field.row))) editFormField(field);
        }
    }
}

// The controls that act once and then wait for the button to come up.
template <typename Action>
void actOnce(const Control& control, Action action) {
    outlineControl(control, kHighlightColour);
    action();
    waitForRelease();
    outlineControl(control, kOutlineColour);
}

// Acts on the fixed controls of the window the click is on.
void dispatchClickToControls() {
    if (controlHit(kGoButton)) actOnce(kGoButton, [] { navigate(page.addressText); });
    if (controlHit(kAddressBar)) {
        outlineControl(kAddressBar, kHighlightColour);
        const IntRect& frame = kAddressBar.outline;
        page.addressText =
            editField(int(frame.left), int(frame.top), int(frame.right), page.addressText, 7, 0);
        page.refreshAt = 0;
        outlineControl(kAddressBar, kOutlineColour);
    }
    if (page.atEnd == 0 && controlHit(kScrollDown)) actOnce(kScrollDown, scrollPageDown);
    if (page.scrollRow > 0 && controlHit(kScrollUp)) actOnce(kScrollUp, scrollPageUp);
    if (controlHit(kBackButton)) actOnce(kBackButton, [] { navigate(page.previousLocation); });
    if (controlHit(kHomeButton)) actOnce(kHomeButton, [] { navigate(page.homeLocation); });
    if (controlHit(kSetHomeButton))
        actOnce(kSetHomeButton, [] {
            // A home that was not saved would be lost at the next start, so
            // the Home button keeps the one that was.
            const std::string failure = saveHomeSetting(page.location);
            if (failure.empty())
                page.homeLocation = page.location;
            else
                showNotice("Home not set:", failure);
        });
}

bool refreshDue() { return page.refreshAt > 0 && floorToInt(timerSeconds()) > page.refreshAt; }

// The file of the local page on screen, watched so that the page can be
// drawn again when it changes on disk, as a scroll to the same row would
// draw it. A file rewritten all the time is drawn at most once every
// kRedrawGapSeconds, so that drawing never crowds out input, and a change
// still shows within that gap.
constexpr double kRedrawGapSeconds = 0.25;
struct PageFileWatch {
    std::string watched;       // "" when the page on screen has no file to watch
    bool redrawDue = false;    // changed since it was last drawn
    double lastRedraw = -1e9;  // timerSeconds of that drawing
};
PageFileWatch fileWatch;

// A remote page, and with it its fragments, is never read again by itself.
void followPageFile() {
    const std::string file = isRemote(page.location) ? "" : page.location;
    if (file == fileWatch.watched) return;
    takeWatchedFileChange();  // about the file before
    watchFile(file);
    fileWatch.watched = file;
    fileWatch.redrawDue = false;
}

void redrawChangedPage() {
    if (takeWatchedFileChange()) fileWatch.redrawDue = true;
    if (!fileWatch.redrawDue || timerSeconds() < fileWatch.lastRedraw + kRedrawGapSeconds) return;
    fileWatch.redrawDue = false;
    fileWatch.lastRedraw = timerSeconds();
    renderPageAgain();
}

// Milliseconds from now until timerSeconds reaches `due`, at least 0.
int millisecondsUntil(double due) {
    return int(std::clamp(std::ceil((due - timerSeconds()) * 1000.0), 0.0, double(INT32_MAX)));
}

// Milliseconds to sleep after a pass: none while keys wait, until input
// alone when nothing is due, never past the moment a pending timed refresh
// falls due (the first whole second after refreshAt) or a changed page file
// may be drawn, and briefly while the left button is held.
int idleWait(bool keyWasRead) {
    if (keyWasRead) return 0;
    int wait = kUntilInput;
    if (page.refreshAt > 0) wait = millisecondsUntil(double(page.refreshAt) + 1.0);
    if (fileWatch.redrawDue) {
        const int redraw = millisecondsUntil(fileWatch.lastRedraw + kRedrawGapSeconds);
        wait = wait < 0 ? redraw : std::min(wait, redraw);
    }
    if (page.mouseButtons == 1 && (wait < 0 || wait > kHeldWaitMs)) wait = kHeldWaitMs;
    return wait;
}

// One pass; returns whether it read a key.
bool runPass() {
    const std::string key = readKey();
    if (key == " ") page.refreshAt = 0;
    if (key == kUpKey && page.scrollRow > 0) scrollPageUp();
    if (key == kDownKey && page.atEnd == 0) scrollPageDown();
    pollMouseState();
    if (refreshDue()) navigate(page.refreshTarget);
    if (page.mouseButtons == 1) {
        dispatchClickToLinks();
        dispatchClickToForms();
        dispatchClickToControls();
    }
    return !key.empty();
}

// After Escape stopped the transfers of a pass. The pass then ends within
// moments of the press, while a brief press is still down: it is given
// until kEscapeTapSeconds to come up, so that only Escape held on past
// that ends the program. And a reader who stopped the page's transfers
// does not want the page to start them again by itself: its timed refresh
// would fetch again a second later, from a server that may never answer.
void settleAfterStop() {
    if (!stopRequested() || !transferStopped()) return;
    page.refreshAt = 0;
    const double until = monotonicSeconds() + kEscapeTapSeconds;
    for (double now = monotonicSeconds(); isKeyDown(kEscapeScanCode) && now < until;
         now = monotonicSeconds())
        waitForInput(int(std::ceil((until - now) * 1000.0)));
}
}  // namespace

void runEventLoop() {
    fileWatch = PageFileWatch();
    settleAfterStop();  // start-up's own fetches
    for (;;) {
        // Escape stops the transfers of the pass it is pressed in, and no
        // later ones.
        clearStopRequest();
        const bool keyWasRead = runPass();
        settleAfterStop();
        if (isKeyDown(kEscapeScanCode)) return;
        followPageFile();
        redrawChangedPage();
        publishShownPage();
        const int wait = idleWait(keyWasRead);
        if (wait != 0) waitForInput(wait);
    }
}

// The browser's interaction: one key per pass, the mouse poll, the timed
// refresh, and while the left button alone is down, the click dispatch over
// the page's links, forms and fields and then the fixed controls, in order.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "actions/history.h"
#include "actions/mouse.h"
#include "actions/navigate.h"
#include "app/access_view.h"
#include "app/browser.h"
#include "app/element_actions.h"
#include "app/key_actions.h"
#include "base/file_watch.h"
#include "base/folders.h"
#include "base/numbers.h"
#include "base/timer.h"
#include "document/drawing.h"
#include "document/focus.h"
#include "document/page_state.h"
#include "document/renderer.h"
#include "gfx/keys.h"
#include "gfx/surface.h"
#include "net/transfer.h"

namespace {
// Waiting for input with no deadline: every key, key flag and mouse change
// wakes the loop at once, so an idle window costs nothing.
constexpr int kUntilInput = -1;
// While the left button is held no input may come for a long time, yet the
// next pass must still see it down: a press that ended an address-bar edit
// acts on "Go" in the pass after.
constexpr int kHeldWaitMs = 10;
// A press of Escape shorter than this is a tap, which only stops transfers.
constexpr double kEscapeTapSeconds = 0.5;
// An Escape this soon after a transfer ended was meant to stop it: a tap
// then is a stop that came late, and does nothing.
constexpr double kLateStopSeconds = 1.0;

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
// A local one is watched by the path of the folder NUVA runs in, so that a
// folder made anew under that path is seen too.
void followPageFile() {
    const std::string file = isRemote(page.location) ? "" : byWorkingFolderPath(page.location);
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
    // A line written above the focused element moves it: the focus follows
    // the element, not its old place.
    findFocusAgain();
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
    // What a key or a click does may draw over the marked element, which
    // must then show what was drawn; the pass's end marks the focus again.
    if (!key.empty()) hideFocusMark();
    actOnKey(key);
    pollMouseState();
    if (refreshDue()) navigate(page.refreshTarget);
    if (page.mouseButtons == 1) {
        // A click anywhere takes the keyboard's focus away, at once: a box
        // it opens shows no mark elsewhere while the reader types.
        clearFocus();
        hideFocusMark();
        dispatchClick();
    }
    return !key.empty();
}

// Gives a press of Escape until kEscapeTapSeconds to come up; whether it
// was held on past that.
bool escapeHeldOn() {
    const double until = monotonicSeconds() + kEscapeTapSeconds;
    for (double now = monotonicSeconds(); isKeyDown(kEscapeScanCode) && now < until;
         now = monotonicSeconds())
        waitForInput(int(std::ceil((until - now) * 1000.0)));
    return isKeyDown(kEscapeScanCode);
}

// After Escape stopped the transfers of a pass. The pass then ends within
// moments of the press, while a brief press is still down, so only Escape
// held on ends the program. And a reader who stopped the page's transfers
// does not want the page to start them again by itself: its timed refresh
// would fetch again a second later, from a server that may never answer.
// Returns whether Escape stopped a transfer (and was given its time).
bool settleAfterStop() {
    if (!stopRequested() || !transferStopped()) return false;
    page.refreshAt = 0;
    clearFocus();
    escapeHeldOn();
    return true;
}

// Escape held at the end of a pass ends the program, unless it came within
// kLateStopSeconds after a transfer ended and is let go soon: a reader who
// pressed it to stop a page that had just finished loading. One that
// stopped a transfer has had its time to come up already.
bool escapeEnds(bool stopped) {
    if (!isKeyDown(kEscapeScanCode)) return false;
    if (stopped || monotonicSeconds() - lastTransferEnd() >= kLateStopSeconds) return true;
    return escapeHeldOn();
}
}  // namespace

void runEventLoop() {
    fileWatch = PageFileWatch();
    rememberWorkingFolder();
    forgetFocusMark();
    settleAfterStop();  // start-up's own fetches
    for (;;) {
        // Escape stops the transfers of the pass it is pressed in, and no
        // later ones.
        clearStopRequest();
        // Whatever the pass reads or writes is in the folder now under
        // NUVA's path, also after a rebuild of the whole site folder.
        followWorkingFolder();
        const bool keyWasRead = runPass();
        if (escapeEnds(settleAfterStop())) return;
        followPageFile();
        followWorkingFolder();
        redrawChangedPage();
        dropFocusOffScreen();
        showFocus();
        publishShownPage();
        const int wait = idleWait(keyWasRead);
        // Only once nothing waits: a page opened is on screen before it is kept.
        if (wait != 0) writeOpenedPages();
        if (wait != 0) waitForInput(wait);
    }
}

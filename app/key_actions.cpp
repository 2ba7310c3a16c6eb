#include "app/key_actions.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "actions/bookmarks.h"
#include "actions/history.h"
#include "actions/navigate.h"
#include "app/element_actions.h"
#include "document/focus.h"
#include "document/pass_layout.h"
#include "document/pass_notes.h"
#include "document/renderer.h"
#include "document/scroll_walk.h"
#include "gfx/keys.h"

namespace {

void scrollDown() {
    if (page.atEnd == 0) scrollPageDown();
}

void scrollUp() {
    if (page.scrollRow > 0) scrollPageUp();
}

void toTop() {
    if (page.scrollRow <= 0) return;
    page.scrollRow = 0;
    renderPage();
}

bool isAfter(const PagePlace& p, const PagePlace& q) {
    return p.pageRow > q.pageRow || (p.pageRow == q.pageRow && p.x > q.x);
}

// Where the nearest elements before and after a place lie on the page, from
// a layout of it: the rows the search for the next or previous element has
// to bring on screen. The layout goes no further than it must: to the
// first element after the place, or past the rows the search may reach.
struct Nearest {
    PagePlace from;
    int64_t untilRow = 0;  // the last page row the search looks at
    bool wantsNext = true;
    int64_t nextRow = -1, previousRow = -1;
};
void noteElement(const PassEvent& e, void* context) {
    Nearest& nearest = *static_cast<Nearest*>(context);
    if (e.layout.row > nearest.untilRow) return stopLayout();
    if (e.note != PassNote::Link && e.note != PassNote::Field && e.note != PassNote::Submit) return;
    const PagePlace p{e.layout.row, e.layout.cursorX};
    if (isAfter(p, nearest.from) && nearest.nextRow < 0) {
        nearest.nextRow = p.pageRow;
        if (nearest.wantsNext) stopLayout();
    }
    if (isAfter(nearest.from, p)) nearest.previousRow = std::max(nearest.previousRow, p.pageRow);
}
// The nearest element after `from` up to page row `untilRow`, or (wantsNext
// false) the nearest before it.
Nearest nearestTo(const PagePlace& from, int64_t untilRow, bool wantsNext) {
    Nearest nearest;
    nearest.from = from;
    nearest.untilRow = untilRow;
    nearest.wantsNext = wantsNext;
    layOutPage({noteElement, &nearest});
    return nearest;
}

// Tab looks for the next element no further below the window than one
// more window's worth of rows: past that it goes on to the controls, so
// that a long stretch with nothing to act on never costs a walk to the
// page's end, and the reader is left where they were.
int64_t lastRowTabReaches(int64_t fromRow) { return fromRow + 2 * kWindowRows - 1; }

// The first position, a scroll step apart from `from`, whose window holds
// page row `row`: where Down presses from there would first show it.
int32_t positionShowing(int64_t row, int32_t from) {
    const int64_t steps =
        std::max<int64_t>(1, (row - (kWindowRows - 1) - from + kScrollStep - 1) / kScrollStep);
    return int32_t(from + steps * kScrollStep);
}

// Tab's search below the window: the page scrolls as Down does, until an
// element after `searchAfter` is on screen. The position it stops at is
// found from one layout and drawn as the Down presses would leave it, so a
// long stretch with nothing to act on costs no pass per position.
bool focusFirstAfter(const PagePlace& searchAfter) {
    for (const FocusElement& e : focusOrder()) {
        if (!isPageElement(e.kind)) break;
        if (isAfter(pagePlace(e), searchAfter)) {
            focusOn(e);
            return true;
        }
    }
    return false;
}
struct Search {
    PagePlace after;
    bool found = false;
};
bool keepWalking(int32_t, int64_t, void* context) {
    Search& search = *static_cast<Search*>(context);
    search.found = focusFirstAfter(search.after);
    return !search.found;
}

bool focusBelow(PagePlace after) {
    if (focusFirstAfter(after)) return true;
    if (page.atEnd != 0) return false;
    // What lies after it on screen is in the focus order, unless a notice
    // hides it: the search goes on from the window's last row.
    const PagePlace windowEnd{int64_t(page.scrollRow) + kWindowRows - 1, INT32_MAX};
    const PagePlace from = isAfter(after, windowEnd) ? after : windowEnd;
    const int64_t row = nearestTo(from, lastRowTabReaches(page.scrollRow), true).nextRow;
    // Nothing near below: Tab goes on to the controls, the page stays.
    if (row < 0) return false;
    Search search{after};
    ScrollWalk walk;
    walk.passEnds = keepWalking;
    walk.context = &search;
    walkScrollPositions(positionShowing(row, page.scrollRow), INT32_MAX - kScrollStep, walk);
    return search.found;
}

// Shift+Tab's search above: as Up does, until an element before `before`
// is on screen, the position found in the same way.
bool focusAbove(PagePlace before) {
    for (bool jumped = false;; jumped = true) {
        const std::vector<FocusElement> order = focusOrder();
        for (auto e = order.rbegin(); e != order.rend(); ++e) {
            if (isPageElement(e->kind) && isAfter(before, pagePlace(*e))) {
                focusOn(*e);
                return true;
            }
        }
        if (page.scrollRow <= 0) return false;
        if (jumped) {
            scrollPageUp();
            continue;
        }
        const PagePlace from{std::min<int64_t>(before.pageRow, page.scrollRow), 0};
        const int64_t row = std::max<int64_t>(nearestTo(from, from.pageRow, false).previousRow, 0);
        const int64_t steps = (page.scrollRow - row + kScrollStep - 1) / kScrollStep;
        page.scrollRow = int32_t(std::max<int64_t>(page.scrollRow - steps * kScrollStep, 0));
        renderPage();
    }
}

void focusControl(FocusKind kind) {
    for (const FocusElement& e : focusOrder())
        if (e.kind == kind) focusOn(e);
}

// Round again, from Go: the page's first element, the page scrolled to
// it as Down from the top would show it, when it lies within the rows
// Tab's search reaches from the top; else Back, the page staying put.
void focusFirstOnPage() {
    const PagePlace top{-1, INT32_MAX};
    const int64_t row = nearestTo(top, lastRowTabReaches(0), true).nextRow;
    if (row < 0) return focusControl(FocusKind::Back);
    if (page.scrollRow != 0 || row >= kWindowRows) {
        page.scrollRow = 0;
        renderPage();
        if (row >= kWindowRows)
            walkScrollPositions(kScrollStep, positionShowing(row, 0), ScrollWalk());
    }
    if (!focusFirstAfter(top)) focusControl(FocusKind::Back);
}

// Tab: the next element; past the page's last, the controls; past Go, the
// page's first element again. With no focus, the first on screen.
void focusNext() {
    const std::vector<FocusElement> order = focusOrder();
    const int k = focusIndex();
    const bool fromPage = k > 0 && isPageElement(order[size_t(k) - 1].kind);
    if (k > 0 && k < int(order.size()) && (!fromPage || isPageElement(order[size_t(k)].kind))) {
        focusOn(order[size_t(k)]);
        return;
    }
    if (k > 0 && !fromPage) return focusFirstOnPage();
    PagePlace after{int64_t(page.scrollRow) - 1, INT32_MAX};
    if (fromPage) after = pagePlace(order[size_t(k) - 1]);
    if (!focusBelow(after)) focusControl(FocusKind::Back);
}

// Shift+Tab: the same the other way; with no focus, as from back.
void focusPrevious() {
    const std::vector<FocusElement> order = focusOrder();
    const int k = focusIndex();
    const auto at = [&](int n) { return order[size_t(n) - 1]; };
    if (k > 1 && (at(k).kind != FocusKind::Back || isPageElement(at(k - 1).kind))) {
        focusOn(at(k - 1));
        return;
    }
    PagePlace before{int64_t(page.scrollRow) + kWindowRows, 0};
    if (k > 0 && isPageElement(at(k).kind)) before = pagePlace(at(k));
    if (!focusAbove(before)) focusControl(FocusKind::Go);
}

// Shift+Tab ending the edit of a box moves the focus back from it, as
// Shift+Tab does outside a box.
void actOnFocus() {
    const int k = focusIndex();
    if (k != 0 && actOnFocusElement(k)) focusPrevious();
}

// The address bar opened from the keyboard takes the focus, as reaching
// it with Tab does, so that Tab goes on from it to Go.
void openAddressBar() {
    focusControl(FocusKind::AddressBar);
    if (editAddressMarked()) focusPrevious();
}

}  // namespace

void actOnKey(const std::string& key) {
    if (key == kSpaceKey) page.refreshAt = 0;
    if (key == kUpKey) scrollUp();
    if (key == kDownKey) scrollDown();
    // The page window less one step: two steps, as two presses.
    if (key == kPageUpKey) scrollUp(), scrollUp();
    if (key == kPageDownKey) scrollDown(), scrollDown();
    if (key == kHomeKey || key == kCtrlHomeKey) toTop();
    if (key == kEndKey || key == kCtrlEndKey) scrollToPageEnd();
    if (key == kTabKey) focusNext();
    if (key == kShiftTabKey) focusPrevious();
    if (key == kEnterKey) actOnFocus();
    if (key == kAltLeftKey) actOnElement({FocusKind::Back});
    if (key == kAltHomeKey) actOnElement({FocusKind::Home});
    if (key == kCtrlLKey || key == kAltDKey || key == kF6Key) openAddressBar();
    if (key == kF5Key || key == kCtrlRKey) reloadPage();
    if (key == kCtrlDKey) bookmarkPage();
    if (key == kCtrlBKey) openBookmarks();
    if (key == kCtrlHKey) openHistory();
}

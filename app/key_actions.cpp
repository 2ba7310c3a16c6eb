#include "app/key_actions.h"

#include <climits>
#include <vector>

#include "actions/navigate.h"
#include "app/element_actions.h"
#include "document/focus.h"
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

// Where Down stops, drawn straight away: one layout finds it and one more
// draws it, however far down the page it lies.
void toEnd() {
    if (page.atEnd != 0) return;
    const int32_t last = lastScrollPosition();
    if (last > page.scrollRow) walkScrollPositions(last, last, {});
}

// Tab's search below the window: the page scrolls as Down does, position
// after position, until an element after `searchAfter` is on screen.
PagePlace searchAfter;
bool searchFound = false;
bool focusFirstAfter() {
    for (const FocusElement& e : focusOrder()) {
        if (!isPageElement(e.kind)) break;
        const PagePlace p = pagePlace(e);
        if (p.pageRow > searchAfter.pageRow ||
            (p.pageRow == searchAfter.pageRow && p.x > searchAfter.x)) {
            focusOn(e);
            searchFound = true;
            return true;
        }
    }
    return false;
}
bool keepWalking(int32_t, int64_t) { return !focusFirstAfter(); }

bool focusBelow(PagePlace after) {
    searchAfter = after;
    searchFound = false;
    if (focusFirstAfter() || page.atEnd != 0) return searchFound;
    ScrollWalk walk;
    walk.passEnds = keepWalking;
    walkScrollPositions(page.scrollRow + kScrollStep, INT32_MAX - kScrollStep, walk);
    return searchFound;
}

// Shift+Tab's search above: as Up does, until an element before `before`.
bool focusAbove(PagePlace before) {
    for (;;) {
        const std::vector<FocusElement> order = focusOrder();
        for (auto e = order.rbegin(); e != order.rend(); ++e) {
            if (!isPageElement(e->kind)) continue;
            const PagePlace p = pagePlace(*e);
            if (p.pageRow < before.pageRow || (p.pageRow == before.pageRow && p.x < before.x)) {
                focusOn(*e);
                return true;
            }
        }
        if (page.scrollRow <= 0) return false;
        scrollPageUp();
    }
}

void focusControl(FocusKind kind) {
    for (const FocusElement& e : focusOrder())
        if (e.kind == kind) focusOn(e);
}

// Tab: the next element; past the page's last, the controls; past Go, the
// first on screen again. With no focus, as from Go.
void focusNext() {
    const std::vector<FocusElement> order = focusOrder();
    const int k = focusIndex();
    const bool fromPage = k > 0 && isPageElement(order[size_t(k) - 1].kind);
    if (k > 0 && k < int(order.size()) && (!fromPage || isPageElement(order[size_t(k)].kind))) {
        focusOn(order[size_t(k)]);
        return;
    }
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

void actOnFocus() {
    const int k = focusIndex();
    if (k != 0) actOnFocusElement(k);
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
    if (key == kEndKey || key == kCtrlEndKey) toEnd();
    if (key == kTabKey) focusNext();
    if (key == kShiftTabKey) focusPrevious();
    if (key == kEnterKey) actOnFocus();
    if (key == kAltLeftKey) actOnElement({FocusKind::Back});
    if (key == kAltHomeKey) actOnElement({FocusKind::Home});
    if (key == kCtrlLKey || key == kAltDKey || key == kF6Key) editAddressMarked();
    if (key == kF5Key || key == kCtrlRKey) reloadPage();
}

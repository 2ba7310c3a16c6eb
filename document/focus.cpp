#include "document/focus.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

#include "document/renderer.h"
#include "gfx/surface.h"

namespace {

// The controls Tab reaches after the page, in this order. The scroll
// buttons are left out: Up, Down and the page keys do what they do.
struct FocusControl {
    FocusKind kind;
    const Control* control;
};
const FocusControl kFocusControls[] = {
    {FocusKind::Back, &kBackButton},       {FocusKind::Home, &kHomeButton},
    {FocusKind::SetHome, &kSetHomeButton}, {FocusKind::AddressBar, &kAddressBar},
    {FocusKind::Go, &kGoButton},
};

// What a notice hides, while no pass has drawn the page window since.
struct Hidden {
    bool any = false;
    IntRect area{0, 0, 0, 0};
    uint64_t passes = 0;
};
Hidden hidden;

bool isHidden(int64_t cursorX, int64_t row) {
    if (!hidden.any || hidden.passes != passesDrawn()) return false;
    const IntRect& a = hidden.area;
    return rowTop(row) <= a.bottom && rowTop(row) + kRowHeight - 1 >= a.top &&
           elementLeft(cursorX) <= a.right;
}

void addPageElements(std::vector<FocusElement>& order) {
    for (int i = 1; i <= kLinkCount; ++i) {
        const LinkEntry& l = page.links[i];
        if (l.kind == LinkKind::None || isHidden(l.x, l.row)) continue;
        const FocusKind kind = l.kind == LinkKind::Navigate ? FocusKind::Link : FocusKind::Download;
        order.push_back(
            {kind, i, 0, l.row, l.x, elementBox(l.x, l.row, kCellWidth * int64_t(l.length))});
    }
    for (int f = 1; f <= kFormCount; ++f) {
        const FormEntry& form = page.forms[f];
        // A form whose button is off the window takes no click, nor do its
        // fields. One on the first window row does take the keyboard's.
        if (form.row == 0 && !form.shown) continue;
        for (int j = 1; j <= kFieldsPerForm; ++j) {
            const FieldEntry& field = page.fields[f][j];
            if ((field.row != 0 || field.shown) && !isHidden(field.x, field.row))
                order.push_back(
                    {FocusKind::Field, f, j, field.row, field.x, fieldBox(field.x, field.row)});
        }
        if (!isHidden(form.x, form.row))
            order.push_back({FocusKind::Submit, f, 0, form.row, form.x,
                             elementBox(form.x, form.row, kSubmitWidth)});
    }
    std::stable_sort(order.begin(), order.end(), [](const FocusElement& a, const FocusElement& b) {
        return a.row != b.row ? a.row < b.row : a.x < b.x;
    });
}

// The cells the mark covers: a page element's own cells on its row (its
// box reaches one pixel into the next element's first column, and a
// field's outline one line into the row above), inside the page window; a
// control's outline and what it holds.
IntRect markArea(const FocusElement& e) {
    if (!isPageElement(e.kind)) return e.box;
    const int64_t width = e.kind == FocusKind::Field ? kFieldWidth : e.box.right - e.box.left;
    const IntRect cells{e.box.left, rowTop(e.row), e.box.left + width - 1,
                        rowTop(e.row) + kRowHeight - 1};
    return {std::max(cells.left, kPageWindow.left), std::max(cells.top, kPageWindow.top),
            std::min(cells.right, kPageWindow.right), std::min(cells.bottom, kPageWindow.bottom)};
}

// The mark drawn last: where, what it covered, and whether it lies in the
// page window, where a pass may have drawn over it since.
struct Mark {
    bool drawn = false;
    FocusKind kind = FocusKind::None;
    IntRect area{0, 0, 0, 0};
    bool inPage = false;
    uint64_t passes = 0;  // passesDrawn() when it was drawn
    struct Pixel {
        int x, y;
        uint8_t under;
    };
    std::vector<Pixel> covered;
};
Mark mark;

// Each colour shown as its opposite in the palette: black and white, the
// two greys, and each other colour and one of another hue (blue and
// yellow, red and light cyan, ...) trade places. Every pixel of the
// element changes and its label keeps its contrast, as selected text does.
uint8_t reversed(uint8_t colour) { return uint8_t(colour ^ 15); }

void takeMarkAway() {
    if (!mark.drawn) return;
    if (!mark.inPage || mark.passes == passesDrawn())
        for (const Mark::Pixel& p : mark.covered) setPixel(p.x, p.y, p.under);
    mark = Mark();
}

void drawMark(const FocusElement& e) {
    mark.drawn = true;
    mark.kind = e.kind;
    mark.area = markArea(e);
    mark.inPage = isPageElement(e.kind);
    mark.passes = passesDrawn();
    const IntRect& a = mark.area;
    for (int64_t y = std::max<int64_t>(a.top, 0);
         y <= std::min<int64_t>(a.bottom, surfaceHeight() - 1); ++y)
        for (int64_t x = std::max<int64_t>(a.left, 0);
             x <= std::min<int64_t>(a.right, surfaceWidth() - 1); ++x) {
            const uint8_t under = surfacePixel(int(x), int(y));
            mark.covered.push_back({int(x), int(y), under});
            setPixel(int(x), int(y), reversed(under));
        }
}

// What an element is, as Focus keeps it: label and target.
std::pair<std::string, std::string> identity(const FocusElement& e) {
    switch (e.kind) {
    case FocusKind::Link:
    case FocusKind::Download:
        return {page.links[e.index].label + "/" + std::to_string(page.links[e.index].length),
                page.links[e.index].target};
    case FocusKind::Field: return {page.fields[e.index][e.field].name, page.forms[e.index].action};
    case FocusKind::Submit: return {page.forms[e.index].suffix, page.forms[e.index].action};
    default: return {};
    }
}

bool sameElement(const FocusElement& e, const Focus& focus) {
    if (e.kind != focus.kind) return false;
    if (!isPageElement(e.kind)) return true;
    const PagePlace place = pagePlace(e);
    return place.pageRow == focus.pageRow && place.x == focus.x;
}

}  // namespace

bool isPageElement(FocusKind kind) {
    return kind == FocusKind::Link || kind == FocusKind::Download || kind == FocusKind::Field ||
           kind == FocusKind::Submit;
}

std::vector<FocusElement> focusOrder() {
    std::vector<FocusElement> order;
    addPageElements(order);
    for (const FocusControl& c : kFocusControls)
        order.push_back({c.kind, 0, 0, 0, 0, c.control->outline});
    return order;
}

PagePlace pagePlace(const FocusElement& e) { return {int64_t(page.scrollRow) + e.row, e.x}; }

int focusIndex() {
    if (page.focus.kind == FocusKind::None) return 0;
    const std::vector<FocusElement> order = focusOrder();
    for (size_t k = 0; k < order.size(); ++k)
        if (sameElement(order[k], page.focus)) return int(k) + 1;
    return 0;
}

bool hasFocus(const FocusElement& e) { return sameElement(e, page.focus); }

void focusOn(const FocusElement& e) {
    const PagePlace place = pagePlace(e);
    const auto [label, target] = identity(e);
    page.focus = {e.kind, int32_t(place.pageRow), int32_t(place.x), label, target};
    if (!isPageElement(e.kind)) page.focus.pageRow = page.focus.x = 0;
}

void findFocusAgain() {
    if (!isPageElement(page.focus.kind)) return;
    const Focus was = page.focus;
    clearFocus();
    int64_t nearestDistance = -1;
    for (const FocusElement& e : focusOrder()) {
        if (e.kind != was.kind || identity(e) != std::make_pair(was.label, was.target)) continue;
        const int64_t distance = std::abs(pagePlace(e).pageRow - was.pageRow);
        if (nearestDistance >= 0 && distance >= nearestDistance) continue;
        nearestDistance = distance;
        focusOn(e);
    }
}

void clearFocus() { page.focus = Focus(); }

void hideFromFocus(const IntRect& area) { hidden = {true, area, passesDrawn()}; }

void dropFocusOffScreen() {
    if (page.focus.kind != FocusKind::None && focusIndex() == 0) clearFocus();
}

void showFocus() {
    const int k = focusIndex();
    if (k == 0) {
        takeMarkAway();
        return;
    }
    const FocusElement e = focusOrder()[size_t(k) - 1];
    const IntRect a = markArea(e);
    const bool stillShown = mark.drawn && mark.kind == e.kind && mark.area.left == a.left &&
                            mark.area.top == a.top && mark.area.right == a.right &&
                            (!mark.inPage || mark.passes == passesDrawn());
    if (stillShown) return;
    takeMarkAway();
    drawMark(e);
}

void hideFocusMark() { takeMarkAway(); }

void forgetFocusMark() { mark = Mark(); }

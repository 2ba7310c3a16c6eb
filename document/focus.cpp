#include "document/focus.h"

#include <algorithm>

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

void addPageElements(std::vector<FocusElement>& order) {
    for (int i = 1; i <= kLinkCount; ++i) {
        const LinkEntry& l = page.links[i];
        if (l.kind == LinkKind::None) continue;
        const FocusKind kind = l.kind == LinkKind::Navigate ? FocusKind::Link : FocusKind::Download;
        order.push_back(
            {kind, i, 0, l.row, l.x, elementBox(l.x, l.row, kCellWidth * int64_t(l.length))});
    }
    for (int f = 1; f <= kFormCount; ++f) {
        const FormEntry& form = page.forms[f];
        // A form whose button is off the window takes no click, nor do its
        // fields.
        if (form.row == 0) continue;
        for (int j = 1; j <= kFieldsPerForm; ++j) {
            const FieldEntry& field = page.fields[f][j];
            if (field.row != 0)
                order.push_back(
                    {FocusKind::Field, f, j, field.row, field.x, fieldBox(field.x, field.row)});
        }
        order.push_back({FocusKind::Submit, f, 0, form.row, form.x,
                         elementBox(form.x, form.row, kSubmitWidth)});
    }
    std::stable_sort(order.begin(), order.end(), [](const FocusElement& a, const FocusElement& b) {
        return a.row != b.row ? a.row < b.row : a.x < b.x;
    });
}

// The ring drawn last: where, what it covered, and whether it lies in the
// page window, where a pass may have drawn over it since.
struct Ring {
    bool drawn = false;
    FocusKind kind = FocusKind::None;
    IntRect frame{0, 0, 0, 0};
    bool inPage = false;
    uint64_t passes = 0;  // passesDrawn() when it was drawn
    struct Pixel {
        int x, y;
        uint8_t under;
    };
    std::vector<Pixel> covered;
};
Ring ring;

int32_t dashColour(int64_t x, int64_t y) { return ((x + y) / 2) % 2 ? 15 : 0; }

// Each pixel of the frame's four edges, an edge only when its line lies in
// `clip`, and clipped along its length, as an outlined rectangle is.
template <typename Visit>
void forEachRingPixel(const IntRect& r, const IntRect& clip, Visit visit) {
    const int64_t left = std::max(r.left, clip.left), right = std::min(r.right, clip.right);
    for (const int64_t y : {r.top, r.bottom})
        if (y >= clip.top && y <= clip.bottom)
            for (int64_t x = left; x <= right; ++x) visit(x, y);
    // The sides run between the top and bottom edges, or to the clip where
    // an edge is left out.
    const int64_t top = r.top >= clip.top ? r.top + 1 : clip.top;
    const int64_t bottom = r.bottom <= clip.bottom ? r.bottom - 1 : clip.bottom;
    for (const int64_t x : {r.left, r.right})
        if (x >= clip.left && x <= clip.right)
            for (int64_t y = top; y <= bottom; ++y) visit(x, y);
}

void takeRingAway() {
    if (!ring.drawn) return;
    if (!ring.inPage || ring.passes == passesDrawn())
        for (auto it = ring.covered.rbegin(); it != ring.covered.rend(); ++it)
            setPixel(it->x, it->y, it->under);
    ring = Ring();
}

void drawRing(const FocusElement& e) {
    ring.drawn = true;
    ring.kind = e.kind;
    ring.frame = inset(e.box, -1);
    ring.inPage = isPageElement(e.kind);
    ring.passes = passesDrawn();
    const IntRect whole{0, 0, surfaceWidth() - 1, surfaceHeight() - 1};
    forEachRingPixel(ring.frame, ring.inPage ? kPageWindow : whole, [](int64_t x, int64_t y) {
        ring.covered.push_back({int(x), int(y), surfacePixel(int(x), int(y))});
        setPixel(int(x), int(y), dashColour(x, y));
    });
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
    page.focus = {e.kind, int32_t(place.pageRow), int32_t(place.x)};
    if (!isPageElement(e.kind)) page.focus.pageRow = page.focus.x = 0;
}

void clearFocus() { page.focus = Focus(); }

void dropFocusOffScreen() {
    if (page.focus.kind != FocusKind::None && focusIndex() == 0) clearFocus();
}

void showFocus() {
    const int k = focusIndex();
    if (k == 0) {
        takeRingAway();
        return;
    }
    const FocusElement e = focusOrder()[size_t(k) - 1];
    const bool stillShown = ring.drawn && ring.kind == e.kind &&
                            ring.frame.left == e.box.left - 1 && ring.frame.top == e.box.top - 1 &&
                            ring.frame.right == e.box.right + 1 &&
                            (!ring.inPage || ring.passes == passesDrawn());
    if (stillShown) return;
    takeRingAway();
    drawRing(e);
}

void forgetFocusRing() { ring = Ring(); }

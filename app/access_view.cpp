#include "app/access_view.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "document/focus.h"
#include "document/geometry.h"
#include "document/page_state.h"
#include "gfx/cp437.h"
#include "platform/access.h"

namespace {

// The box open for typing, FocusKind::None when none is.
FocusElement edited;

bool focusedNow(const FocusElement& f) {
    if (edited.kind == FocusKind::None) return hasFocus(f);
    return f.kind == edited.kind && (f.kind == FocusKind::AddressBar ||
                                     (f.index == edited.index && f.field == edited.field));
}

// An element drawn in `box`, clicked in its middle, which lies strictly
// inside the rectangle a click must hit. A page element is cut at the page
// window's right edge, as the window shows it and takes clicks on it.
AccessElement element(AccessRole role, IntRect box, bool onPage) {
    if (onPage) box.right = std::min<int64_t>(box.right, kRightEdge);
    AccessElement e;
    e.role = role;
    e.left = int(box.left);
    e.top = int(box.top);
    e.right = int(box.right);
    e.bottom = int(box.bottom);
    e.clickX = int((box.left + box.right) / 2);
    e.clickY = int((box.top + box.bottom) / 2);
    return e;
}

// A link is named by its label as the window shows it.
std::string shownLabel(const AccessElement& e) {
    const std::vector<std::string> rows = shownRows(e.left, e.top, e.right, e.bottom);
    return rows.empty() ? std::string() : rows[0];
}

// A field is named as a sighted reader knows it: by the text drawn before
// it on its row ("Favourite:"), else by its name in the form.
std::string fieldLabel(const FocusElement& f, const FieldEntry& field) {
    const int top = int(rowTop(f.row));
    const std::vector<std::string> rows =
        shownRows(int(kPageWindow.left), top, int(f.box.left) - 1, top + kRowHeight - 1);
    std::string label = rows.empty() ? std::string() : rows[0];
    label.erase(0, std::min(label.size(), label.find_first_not_of(' ')));
    return label.empty() ? utf8FromCp437(field.name) : label;
}

AccessElement pageElement(const FocusElement& f) {
    switch (f.kind) {
    case FocusKind::Link:
    case FocusKind::Download: {
        AccessElement e =
            element(f.kind == FocusKind::Link ? AccessRole::Link : AccessRole::DownloadLink, f.box,
                    true);
        e.name = shownLabel(e);
        return e;
    }
    case FocusKind::Field: {
        AccessElement e = element(AccessRole::Field, f.box, true);
        const FieldEntry& field = page.fields[f.index][f.field];
        e.name = fieldLabel(f, field);
        e.text = utf8FromCp437(field.value);
        return e;
    }
    default: {
        AccessElement e = element(AccessRole::Submit, f.box, true);
        e.name = "Submit";
        return e;
    }
    }
}

const char* controlName(FocusKind kind) {
    switch (kind) {
    case FocusKind::Back: return "Back";
    case FocusKind::Home: return "Home";
    case FocusKind::SetHome: return "Set home";
    case FocusKind::AddressBar: return "Address";
    default: return "Go";
    }
}

// The scroll buttons, which Tab does not reach, act only where there is
// more of the page to show.
AccessElement scrollButton(const char* name, const Control& control, bool enabled) {
    AccessElement e = element(AccessRole::Button, control.outline, false);
    e.name = name;
    e.enabled = enabled;
    return e;
}

}  // namespace

void publishShownPage() {
    if (!accessWanted()) return;
    AccessView view;
    view.location = utf8FromCp437(page.location);
    view.pageWindow = {int(kPageWindow.left), int(kPageWindow.top), int(kPageWindow.right),
                       int(kPageWindow.bottom)};
    view.messageBand = {int(kPageWindow.left), kMessageTop, int(kPageWindow.right),
                        int(kPageWindow.bottom)};
    view.rows = shownRows(kPageWindow.left, kPageWindow.top, kPageWindow.right, kWindowBottom);
    view.page = navigationCount();
    view.scrollRow = page.scrollRow;
    view.atEnd = page.atEnd != 0;
    // What Tab goes through: the page's elements on screen in reading
    // order, then the controls.
    for (const FocusElement& f : focusOrder()) {
        AccessElement e =
            isPageElement(f.kind) ? pageElement(f) : element(AccessRole::Button, f.box, false);
        if (f.kind == FocusKind::AddressBar) {
            e.role = AccessRole::AddressBar;
            e.text = utf8FromCp437(page.addressText);
        }
        if (!isPageElement(f.kind)) e.name = controlName(f.kind);
        e.focused = focusedNow(f);
        view.elements.push_back(e);
    }
    view.elements.push_back(scrollButton("Scroll up", kScrollUp, page.scrollRow > 0));
    view.elements.push_back(scrollButton("Scroll down", kScrollDown, page.atEnd == 0));
    publishAccessView(std::move(view));
}

void publishEditing(FocusKind kind, int form, int field) {
    edited = FocusElement{};
    edited.kind = kind;
    edited.index = form;
    edited.field = field;
    publishShownPage();
}

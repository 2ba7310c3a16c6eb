#include "app/access_view.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "document/geometry.h"
#include "document/page_state.h"
#include "gfx/access.h"
#include "gfx/cp437.h"

namespace {

// An element drawn in `box`, clicked at the middle of the rectangle a click
// must fall strictly inside. A page element is cut at the page window's
// right edge, as the window shows it: a long label reaches far past it.
AccessElement element(AccessRole role, IntRect box, IntRect hit, bool onPage) {
    if (onPage) box.right = std::min<int64_t>(box.right, kRightEdge);
    if (onPage) hit.right = std::min<int64_t>(hit.right, kRightEdge);
    AccessElement e;
    e.role = role;
    e.left = int(box.left);
    e.top = int(box.top);
    e.right = int(box.right);
    e.bottom = int(box.bottom);
    e.clickX = int((hit.left + hit.right) / 2);
    e.clickY = int((hit.top + hit.bottom) / 2);
    return e;
}

void addLinks(std::vector<AccessElement>& out) {
    for (int i = 1; i <= kLinkCount; ++i) {
        const LinkEntry& link = page.links[i];
        if (link.kind == LinkKind::None) continue;
        const IntRect box = elementBox(link.x, link.row, kCellWidth * int64_t(link.length));
        const bool download = link.kind == LinkKind::Download;
        AccessElement e =
            element(download ? AccessRole::DownloadLink : AccessRole::Link, box, box, true);
        // Named by its label as the window shows it.
        const std::vector<std::string> rows = shownRows(e.left, e.top, e.right, e.bottom);
        e.name = rows.empty() ? std::string() : rows[0];
        out.push_back(e);
    }
}

void addForms(std::vector<AccessElement>& out) {
    for (int f = 1; f <= kFormCount; ++f) {
        for (int j = 1; j <= kFieldsPerForm; ++j) {
            const FieldEntry& field = page.fields[f][j];
            if (field.row == 0) continue;
            AccessElement e = element(AccessRole::Field, fieldBox(field.x, field.row),
                                      fieldHitArea(field.x, field.row), true);
            e.name = utf8FromCp437(field.name);
            e.text = utf8FromCp437(field.value);
            out.push_back(e);
        }
        const FormEntry& form = page.forms[f];
        if (form.row == 0) continue;
        const IntRect box = elementBox(form.x, form.row, kSubmitWidth);
        AccessElement e = element(AccessRole::Submit, box, box, true);
        e.name = "Submit";
        out.push_back(e);
    }
}

// Row by row, left to right, as a reader reads the page. A field's box
// starts a pixel above its row; every box ends on its row's last line.
bool readsBefore(const AccessElement& a, const AccessElement& b) {
    return a.bottom != b.bottom ? a.bottom < b.bottom : a.left < b.left;
}

void addControl(std::vector<AccessElement>& out, AccessRole role, const char* name,
                const Control& control, bool enabled) {
    AccessElement e = element(role, control.outline, control.hit, false);
    e.name = name;
    e.enabled = enabled;
    out.push_back(e);
}

}  // namespace

void publishShownPage() {
    if (!accessWanted()) return;
    AccessView view;
    view.location = utf8FromCp437(page.location);
    view.rows = shownRows(kPageWindow.left, kPageWindow.top, kPageWindow.right, kWindowBottom);
    view.page = navigationCount();
    view.scrollRow = page.scrollRow;
    addLinks(view.elements);
    addForms(view.elements);
    std::stable_sort(view.elements.begin(), view.elements.end(), readsBefore);
    std::vector<AccessElement>& out = view.elements;
    addControl(out, AccessRole::Button, "Back", kBackButton, true);
    addControl(out, AccessRole::Button, "Home", kHomeButton, true);
    addControl(out, AccessRole::Button, "Set home", kSetHomeButton, true);
    addControl(out, AccessRole::AddressBar, "Address", kAddressBar, true);
    out.back().text = utf8FromCp437(page.addressText);
    addControl(out, AccessRole::Button, "Go", kGoButton, true);
    addControl(out, AccessRole::Button, "Scroll up", kScrollUp, page.scrollRow > 0);
    addControl(out, AccessRole::Button, "Scroll down", kScrollDown, page.atEnd == 0);
    publishAccessView(std::move(view));
}

#include "app/element_actions.h"

#include <cstdint>
#include <string>

#include "actions/download_link.h"
#include "actions/editbox.h"
#include "actions/forms.h"
#include "actions/mouse.h"
#include "actions/navigate.h"
#include "app/access_view.h"
#include "app/settings.h"
#include "app/window_layout.h"
#include "base/strings.h"
#include "document/drawing.h"
#include "document/renderer.h"
#include "gfx/font.h"

namespace {

// Whether the latest mouse poll shows the left button alone down strictly
// inside a page element's hit rectangle, inside the page window: a label
// that reaches past the window is drawn clipped, and the controls beside
// and below it take their own clicks.
bool elementHit(const IntRect& hit) {
    const bool inPage = page.mouseX >= kPageWindow.left && page.mouseX <= kPageWindow.right &&
                        page.mouseY >= kPageWindow.top && page.mouseY <= kPageWindow.bottom;
    return page.mouseButtons == 1 && inPage && strictlyInside(hit, page.mouseX, page.mouseY);
}

void actOnLink(int i) {
    // Copies: rendering the next page rewrites the table entry.
    const std::string target = page.links[i].target;
    if (page.links[i].kind == LinkKind::Navigate)
        navigate(target);
    else
        downloadFile(target);
    waitForRelease();
}

// Follows, or downloads the target of, each link the click is on.
void dispatchClickToLinks() {
    for (int i = 1; i <= kLinkCount; ++i) {
        const LinkEntry& link = page.links[i];
        if (link.kind == LinkKind::None) continue;
        if (elementHit(elementBox(link.x, link.row, kCellWidth * int64_t(link.length))))
            actOnLink(i);
    }
}

EditEnd editFormField(int form, int entry) {
    FieldEntry& field = page.fields[form][entry];
    page.refreshAt = 0;
    const IntRect box = fieldBox(field.x, field.row);
    publishEditing(FocusKind::Field, form, entry);
    const EditResult edit = editBox(int(box.left), int(box.top), int(box.right), field.value,
                                    field.fillColour, field.textColour, false);
    publishEditing(FocusKind::None);
    field.value = edit.text;
    // The text stays where the entry box showed it; the renderer's own
    // drawing of the field comes back with the next pass.
    fillBox(box, field.fillColour);
    outlineBox(box, field.textColour);
    drawTextEnd(box, field.value, kEditedFieldChars, field.textColour);
    return edit.end;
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
            if (elementHit(fieldHitArea(field.x, field.row))) editFormField(f, j);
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

void goToAddress() {
    actOnce(kGoButton, [] { navigate(page.addressText); });
}

// Enter ends the edit and opens the location as Go does; a click ends it
// alone, and is then tested against the controls below.
EditEnd editAddress(bool marked) {
    outlineControl(kAddressBar, kHighlightColour);
    const IntRect& frame = kAddressBar.outline;
    publishEditing(FocusKind::AddressBar);
    const EditResult edit = editBox(int(frame.left), int(frame.top), int(frame.right),
                                    page.addressText, kWindowColour, kLabelColour, marked);
    page.addressText = edit.text;
    publishEditing(FocusKind::None);
    page.refreshAt = 0;
    outlineControl(kAddressBar, kOutlineColour);
    if (edit.end == EditEnd::Enter) goToAddress();
    return edit.end;
}

bool actOnControl(FocusKind kind) {
    switch (kind) {
    case FocusKind::Back: actOnce(kBackButton, [] { navigate(page.previousLocation); }); break;
    case FocusKind::Home: actOnce(kHomeButton, [] { navigate(page.homeLocation); }); break;
    case FocusKind::SetHome: actOnce(kSetHomeButton, setHomeToPage); break;
    case FocusKind::AddressBar: return editAddress(false) == EditEnd::ShiftTab;
    case FocusKind::Go: goToAddress(); break;
    default: break;
    }
    return false;
}

// Acts on the fixed controls of the window the click is on.
void dispatchClickToControls() {
    if (controlHit(kGoButton)) actOnControl(FocusKind::Go);
    if (controlHit(kAddressBar)) actOnControl(FocusKind::AddressBar);
    if (page.atEnd == 0 && controlHit(kScrollDown)) actOnce(kScrollDown, scrollPageDown);
    if (page.scrollRow > 0 && controlHit(kScrollUp)) actOnce(kScrollUp, scrollPageUp);
    if (controlHit(kBackButton)) actOnControl(FocusKind::Back);
    if (controlHit(kHomeButton)) actOnControl(FocusKind::Home);
    if (controlHit(kSetHomeButton)) actOnControl(FocusKind::SetHome);
}

}  // namespace

void dispatchClick() {
    dispatchClickToLinks();
    dispatchClickToForms();
    dispatchClickToControls();
}

bool actOnElement(const FocusElement& e) {
    switch (e.kind) {
    case FocusKind::Link:
    case FocusKind::Download: actOnLink(e.index); break;
    case FocusKind::Field: return editFormField(e.index, e.field) == EditEnd::ShiftTab;
    case FocusKind::Submit: submitForm(e.index); break;
    default: return actOnControl(e.kind);
    }
    return false;
}

bool actOnFocusElement(int k) {
    const std::vector<FocusElement> order = focusOrder();
    return k >= 1 && k <= int(order.size()) && actOnElement(order[size_t(k) - 1]);
}

bool editAddressMarked() { return editAddress(true) == EditEnd::ShiftTab; }

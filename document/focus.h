// The keyboard focus: which of the things a click can act on Tab has moved
// to. The state is PageState's `focus` (document/page_state.h); this gives
// the order Tab goes through, finds the focus in it and draws its mark.
// Acting on an element as a click would is app/element_actions.h.
#pragma once
#include <cstdint>
#include <vector>

#include "document/geometry.h"
#include "document/page_state.h"

// One element Tab can move to.
struct FocusElement {
    FocusKind kind = FocusKind::None;
    int32_t index = 0;  // the link's entry (Link, Download) or the form (Field, Submit)
    int32_t field = 0;  // the field's entry in its form (Field)
    int32_t row = 0;    // a page element's window row and layout cursor x
    int32_t x = 0;
    IntRect box{0, 0, 0, 0};  // where it is drawn: a click strictly inside acts on it
};

// The page's elements a click can act on now, in the order the page lays
// them out (row by row, left to right): links, download links, text fields
// whose form's Submit button is on screen, Submit buttons. Then the
// window's controls: back, home, set home, address bar, Go. Read from the
// tables the last pass filled, so only what is on screen is in it.
std::vector<FocusElement> focusOrder();

// The place in focusOrder() of the element with the focus, from 1; 0 when
// there is no focus or its element is no longer on screen.
int focusIndex();
// Whether `e` is the element with the focus.
bool hasFocus(const FocusElement& e);
void focusOn(const FocusElement& e);
// The focus goes: the page changed, the reader clicked, or stopped.
void clearFocus();
// After the page on screen was read anew (its file changed): the focus
// stays on the same element, the one nearest its old place with the same
// label and target, if it is still on screen, and goes otherwise.
void findFocusAgain();
// A notice drawn over `area` of the page window hides what it covers from
// the focus until a pass draws the page window again: no mark over the
// notice, no Tab to an element under it, no Enter on a link unseen.
void hideFromFocus(const IntRect& area);
// A focus whose element left the window goes, so it does not come back
// when the element scrolls into view again.
void dropFocusOffScreen();

// Where the focused element's page element stands on the page, for telling
// what lies before or after it: page row and cursor x.
struct PagePlace {
    int64_t pageRow = 0, x = 0;
};
PagePlace pagePlace(const FocusElement& e);
bool isPageElement(FocusKind kind);

// Keeps the mark on the screen in step with the focus: draws it over the
// focused element, and takes away a mark drawn before, putting back what it
// covered unless a pass has drawn the page window since. The mark shows
// the element's own cells in reverse (each colour as its opposite in the
// palette), as selected text is shown: every pixel of the element changes,
// on every colour, and no pixel outside it, so that a neighbour beside,
// above or below, or a frame around it, is never touched. A control's mark
// covers its outline and what it holds.
void showFocus();
// Takes the mark away now, before an action draws over the element: the
// next showFocus draws it again where the focus then is.
void hideFocusMark();
// Forgets a mark without putting anything back: the window was drawn anew.
void forgetFocusMark();

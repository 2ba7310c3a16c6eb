/*
 * Paints the fixed window layout onto the surface once, and tells whether the mouse hits a
 * control. drawWindowLayout fills the window, draws the page frame, the three button icons from
 * the SYS folder, the outlined controls and their labels, each at a place taken from the geometry
 * constants. controlHit reads the latest mouse poll kept in the page state.
 */
#include "app/window_layout.h"

#include "base/strings.h"
#include "base/version.h"
#include "document/drawing.h"
#include "document/page_state.h"
#include "gfx/font.h"
#include "gfx/icon.h"
#include "gfx/surface.h"

namespace {

void drawLabel(const char* words, const LabelPlace& place) {
    drawText(words, kLabelColour, place.x, place.y, place.scale);
}

}  // namespace

void drawWindowLayout(const std::string& sys) {
    // Either size of window is filled whole.
    fillRectangle(0, 0, kLargeWindowSize.width - 1, kLargeWindowSize.height - 1, kWindowColour);
    // The frame's top edge lies above the surface and is left out.
    drawRectangle(int(kPageFrame.left), int(kPageFrame.top), int(kPageFrame.right),
                  int(kPageFrame.bottom), kFrameColour);
    drawIcon(sys + "/back.f5i", int(kBackButton.outline.left), int(kBackButton.outline.top));
    drawIcon(sys + "/home.f5i", int(kHomeButton.outline.left), int(kHomeButton.outline.top));
    drawIcon(sys + "/nhome.f5i", int(kSetHomeButton.outline.left), int(kSetHomeButton.outline.top));
    // The frames of these controls are their outlines.
    outlineControl(kAddressBar, kOutlineColour);
    outlineControl(kGoButton, kOutlineColour);
    drawLabel("Go", kGoLabel);
    outlineControl(kScrollUp, kOutlineColour);
    outlineControl(kScrollDown, kOutlineColour);
    drawLabel("NUVA " NUVA_VERSION_MAJOR, kVersionLabel);
    drawLabel("by NUVA developers", kAuthorsLabel);
}

bool controlHit(const Control& c) {
    // strictlyInside tests the hit box, so a point on its edge is no hit. mouseButtons must be
    // exactly 1, so a press with another button also down is no hit either.
    return page.mouseButtons == 1 && strictlyInside(c.hit, page.mouseX, page.mouseY);
}

void outlineControl(const Control& c, int colour) { outlineBox(c.outline, colour); }

#include "app/window_layout.h"

#include "base/strings.h"
#include "base/version.h"
#include "document/drawing.h"
#include "document/page_state.h"
#include "gfx/font.h"
#include "gfx/icon.h"
#include "gfx/surface.h"

void drawWindowLayout(const std::string& sys) {
    // Either size of window is filled whole.
    fillRectangle(0, 0, kLargeWindowSize.width - 1, kLargeWindowSize.height - 1, 7);
    // The frame's top edge lies above the surface and is left out.
    drawRectangle(int(kPageFrame.left), int(kPageFrame.top), int(kPageFrame.right),
                  int(kPageFrame.bottom), 8);
    drawIcon(sys + "/back.f5i", int(kBackButton.outline.left), int(kBackButton.outline.top));
    drawIcon(sys + "/home.f5i", int(kHomeButton.outline.left), int(kHomeButton.outline.top));
    drawIcon(sys + "/nhome.f5i", int(kSetHomeButton.outline.left), int(kSetHomeButton.outline.top));
    // The frames of these controls are their outlines.
    outlineControl(kAddressBar, kOutlineColour);
    outlineControl(kGoButton, kOutlineColour);
    drawText("Go", 0, 353, 421, 1);
    outlineControl(kScrollUp, kOutlineColour);
    outlineControl(kScrollDown, kOutlineColour);
    drawText("NUVA " NUVA_VERSION_MAJOR, 0, 320, 384, 5);
    drawText("by NUVA developers", 0, 385, 418, 1);
}

bool controlHit(const Control& c) {
    return page.mouseButtons == 1 && strictlyInside(c.hit, page.mouseX, page.mouseY);
}

void outlineControl(const Control& c, int colour) { outlineBox(c.outline, colour); }

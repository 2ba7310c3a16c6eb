#include "actions/mouse.h"

#include "document/page_state.h"
#include "gfx/surface.h"

void pollMouseState() {
    const MouseState m = pollMouse();
    page.mouseX = m.x;
    page.mouseY = m.y;
    page.mouseButtons = m.buttons;
}

void waitForRelease() {
    for (;;) {
        pollMouseState();
        if (page.mouseButtons != 1) return;
        waitForInput(-1);  // the release, or the pointer leaving, is input
    }
}

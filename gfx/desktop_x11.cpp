#include "gfx/desktop_x11.h"

#include <X11/Xlib.h>

std::string desktopResources() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return {};
    // Read from the root window when the connection opened.
    const char* resources = XResourceManagerString(display);
    std::string text = resources ? resources : "";
    XCloseDisplay(display);
    return text;
}

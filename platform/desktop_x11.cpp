#include "platform/desktop_x11.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <atomic>

#include "base/sudden_exit.h"

namespace {
std::string displayLostLine, programName;
std::atomic<bool> closing{false};
std::atomic<unsigned long> ownWindow{0};

std::atomic<Display*> sideDisplay{nullptr};
std::atomic<bool> sideFailed{false};

// The handlers are Xlib's for every connection: one of the side connection
// is that connection's end alone.
bool onSideConnection(Display* display) {
    if (display == nullptr || display != sideDisplay.load()) return false;
    sideFailed = true;
    return true;
}

// Xlib calls it when the handler below returns; it would exit().
void keepRunning(Display*, void*) {}

int onDisplayLost(Display* display) {
    if (onSideConnection(display)) return 0;
    exitSuddenly(displayLostLine.c_str(), 1);
}

// Let pass too is a refusal that names another program's window that no
// longer exists (one that asked for the clipboard and went away
// meanwhile): it costs nothing.
int onRequestRefused(Display* display, XErrorEvent* error) {
    if (onSideConnection(display)) return 0;
    if (closing || (error->error_code == BadWindow && error->resourceid != ownWindow)) return 0;
    char reason[160] = "";
    XGetErrorText(display, error->error_code, reason, sizeof reason);
    const std::string line =
        programName + ": the window is gone (the display said: " + reason + ")";
    exitSuddenly(line.c_str(), 1);
}
}  // namespace

std::string desktopResources() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return {};
    // Read from the root window when the connection opened.
    const char* resources = XResourceManagerString(display);
    std::string text = resources ? resources : "";
    XCloseDisplay(display);
    return text;
}

void endWithTheDisplay(unsigned long window, const std::string& program) {
    programName = program;
    displayLostLine = program + ": the connection to the display was lost";
    ownWindow = window;
    XSetIOErrorHandler(onDisplayLost);
    XSetErrorHandler(onRequestRefused);
}

void letRefusalsPass() { closing = true; }

void watchSideConnection(Display* display) {
    sideFailed = false;
    XSetIOErrorExitHandler(display, keepRunning, nullptr);
    sideDisplay = display;
}

void forgetSideConnection() { sideDisplay = nullptr; }

bool sideConnectionFailed() { return sideFailed; }

bool screenReaderKeyFrom(const XEvent& event, ScreenReaderKey& key) {
    if (event.type != KeyPress && event.type != KeyRelease) return false;
    XKeyEvent x = event.xkey;
    char typed[8] = "";
    KeySym sym = NoSymbol;
    const int length = XLookupString(&x, typed, sizeof typed, &sym, nullptr);
    key.press = event.type == KeyPress;
    key.state = x.state;
    key.keysym = unsigned(sym);
    key.keycode = x.keycode;
    key.time = unsigned(x.time);
    // As toolkits tell it: the character a key types, else the key's name,
    // so that a listener tells Tab from Return and "a" from Ctrl+A.
    const auto c = static_cast<unsigned char>(typed[0]);
    if (length == 1 && c > 32 && (c < 127 || c > 160) && !(x.state & ControlMask))
        key.name = c < 128 ? std::string(1, char(c))
                           : std::string{char(0xc0 | (c >> 6)), char(0x80 | (c & 0x3f))};
    else if (sym == XK_Next || sym == XK_Prior)  // by the names screen readers know
        key.name = sym == XK_Next ? "Page_Down" : "Page_Up";
    else if (const char* name = sym != NoSymbol ? XKeysymToString(sym) : nullptr)
        key.name = name;
    else
        key.name.clear();
    return true;
}

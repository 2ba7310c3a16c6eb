#include "platform/clipboard_x11.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <climits>

#include "platform/desktop_x11.h"

namespace {
// An owner that says nothing for this long is taken not to answer, as
// SDL's own reader takes it. One that has begun to hand a text over in
// parts is given longer between them: on a busy machine it may be slow,
// and giving up would lose the whole paste.
constexpr auto kAnswerLimit = std::chrono::seconds(1);
constexpr auto kPartLimit = std::chrono::seconds(3);

// Its errors and its loss are its own: they end the paste, never the
// program (see watchSideConnection).
struct Connection {
    Display* display = nullptr;
    Window window = 0;
    Atom property = 0;
    bool open() {
        display = XOpenDisplay(nullptr);
        if (display) watchSideConnection(display);
        return display != nullptr;
    }
    ~Connection() {
        if (window && !sideConnectionFailed()) XDestroyWindow(display, window);
        if (display) XCloseDisplay(display);
        forgetSideConnection();
    }
};

// The next event of `type` for our window, waiting up to `limit` for it;
// false too when the connection failed.
bool waitFor(Connection& c, int type, XEvent& event, std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        while (!sideConnectionFailed() && XPending(c.display) > 0) {
            XNextEvent(c.display, &event);
            if (event.type == type && event.xany.window == c.window) return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        if (left.count() <= 0 || sideConnectionFailed()) return false;
        pollfd fd{ConnectionNumber(c.display), POLLIN, 0};
        ::poll(&fd, 1, int(left.count()) + 1);
    }
}

// Takes the property off our window, appending what fits under `most`;
// false when it cannot be read. `type` and `size` say what it was.
bool takeProperty(Connection& c, size_t most, std::string& text, Atom& type, size_t& size) {
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(c.display, c.window, c.property, 0, LONG_MAX / 4, True, AnyPropertyType,
                           &type, &format, &items, &after, &data) != Success ||
        sideConnectionFailed())
        return false;
    size = items * size_t(format / 8);
    if (data && type != None && format == 8 && text.size() < most)
        text.append(reinterpret_cast<char*>(data), std::min(size, most - text.size()));
    if (data) XFree(data);
    return true;
}

// Why nothing more came: the owner said nothing, or our own connection
// failed under the paste.
SelectionRead noAnswer() {
    return sideConnectionFailed() ? SelectionRead::Broken : SelectionRead::NoAnswer;
}

// The parts of an incremental transfer, each asked for by deleting the
// last, until an empty one ends it; past `most` the rest is let go.
SelectionRead takeParts(Connection& c, size_t most, std::string& text) {
    for (;;) {
        XEvent event;
        do {
            if (!waitFor(c, PropertyNotify, event, kPartLimit)) return noAnswer();
        } while (event.xproperty.atom != c.property || event.xproperty.state != PropertyNewValue);
        Atom type = None;
        size_t size = 0;
        if (!takeProperty(c, most, text, type, size)) return noAnswer();
        if (size == 0 || text.size() >= most) return SelectionRead::Read;
    }
}
}  // namespace

SelectionRead readX11Selection(Selection which, size_t most, std::string& text) {
    text.clear();
    Connection c;
    if (!c.open()) return SelectionRead::NoDesktop;
    const Atom selection =
        which == Selection::Primary ? XA_PRIMARY : XInternAtom(c.display, "CLIPBOARD", False);
    if (XGetSelectionOwner(c.display, selection) == None) return SelectionRead::Read;
    c.window = XCreateSimpleWindow(c.display, DefaultRootWindow(c.display), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(c.display, c.window, PropertyChangeMask);
    c.property = XInternAtom(c.display, "NUVA_PASTE", False);
    const Atom utf8 = XInternAtom(c.display, "UTF8_STRING", False);
    // XInternAtom waits for its answer, so a refused window or selection
    // request before it has been noted by now: no paste without them.
    if (!c.window || c.property == None || utf8 == None || sideConnectionFailed())
        return SelectionRead::Broken;
    XConvertSelection(c.display, selection, utf8, c.property, c.window, CurrentTime);
    XEvent event;
    if (!waitFor(c, SelectionNotify, event, kAnswerLimit)) return noAnswer();
    // Refused: nothing to paste as text.
    if (event.xselection.property == None) return SelectionRead::Read;
    Atom type = None;
    size_t size = 0;
    if (!takeProperty(c, most, text, type, size)) return noAnswer();
    if (type != XInternAtom(c.display, "INCR", False)) return SelectionRead::Read;
    text.clear();
    return takeParts(c, most, text);
}

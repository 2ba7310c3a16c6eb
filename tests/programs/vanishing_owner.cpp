// Owns the clipboard and, asked for it, begins to hand its text over in
// parts (X's incremental transfer), then goes away after the first part
// without ending the transfer. With "kill" it first ends the asking
// client's connection to the display, as X lets any client do: the paste's
// own connection then fails under it.
// Usage: vanishing_owner [kill], on the display in DISPLAY; prints "owner"
// once it holds the clipboard.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

void answer(Display* display, const XSelectionRequestEvent& request) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.property = request.property;
    reply.xselection.time = request.time;
    XSendEvent(display, request.requestor, False, NoEventMask, &reply);
    XFlush(display);
}

}  // namespace

int main(int argc, char** argv) {
    const bool kill = argc == 2 && std::strcmp(argv[1], "kill") == 0;
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "vanishing_owner: cannot open the display\n");
        return 1;
    }
    const Window own =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom incr = XInternAtom(display, "INCR", False);
    XSetSelectionOwner(display, clipboard, own, CurrentTime);
    if (XGetSelectionOwner(display, clipboard) != own) return 1;
    std::printf("owner\n");
    std::fflush(stdout);

    XSelectionRequestEvent asked{};
    for (int parts = 0;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == SelectionRequest && asked.requestor == 0) {
            asked = event.xselectionrequest;
            XSelectInput(display, asked.requestor, PropertyChangeMask);
            const long size = 1 << 20;
            XChangeProperty(display, asked.requestor, asked.property, incr, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&size), 1);
            answer(display, asked);
        } else if (event.type == PropertyNotify && event.xproperty.window == asked.requestor &&
                   event.xproperty.atom == asked.property &&
                   event.xproperty.state == PropertyDelete) {
            // The INCR mark taken: the first part. The first part taken: gone.
            if (parts++ == 0) {
                const std::string part(4096, 'x');
                XChangeProperty(display, asked.requestor, asked.property, asked.target, 8,
                                PropModeReplace,
                                reinterpret_cast<const unsigned char*>(part.data()),
                                int(part.size()));
                XFlush(display);
                continue;
            }
            if (kill) XKillClient(display, asked.requestor);
            XSync(display, False);
            return 0;
        }
    }
}

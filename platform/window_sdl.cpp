// The real window, on SDL. SDL owns the main thread: it opens the window when
// the logic asks, feeds SDL's events into the core's key queue, key flags
// and mouse state, and copies the rows the logic changed to the window when
// it goes back to waiting for input, or every 10 ms while it draws on. The
// logic runs on a thread of its own and never calls SDL.
#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/file_watch.h"
#include "base/timer.h"
#include "gfx/cp437.h"
#include "gfx/keys.h"
#include "gfx/palette.h"
#include "gfx/surface_internal.h"
#include "gfx/zoom.h"
#include "platform/access_atk.h"
#include "platform/access_internal.h"
#include "platform/clipboard_sdl.h"
#include "platform/console_keys.h"
#include "platform/desktop_x11.h"
#include "platform/keys_sdl.h"
#include "platform/session_bus.h"
#include "platform/window.h"

namespace {

const int kRefreshMs = 10;

// ---------------------------------------------------------------- the window

struct WindowState {
    SDL_Window* window = nullptr;
    SDL_Surface* staging = nullptr;  // zoomed colour numbers, shown through the palette
    std::vector<uint8_t> rows;       // the surface's rows as last taken, at surface size
    std::vector<bool> rowShown;      // for each row, whether the window shows it as taken
    SDL_Cursor* arrow = nullptr;
    int width = 0, height = 0;  // the surface's size; the window is zoom times larger
    int zoom = 1;
    bool repaintAll = true;
    bool focused = false, entered = false;
    bool textBlocked = false;  // the last key press had Left Alt, so its text is not typing
    // The key being read and the queue entries its events made, handed on
    // together once they are all read (platform/access_atk.h).
    bool keyRead = false;
    ScreenReaderKey key;
    std::vector<std::string> keyEntries;
    int x = -1, y = -1, wheel = 0, buttons = 0;  // x and y in window pixels
};

// A window pixel stands for the surface pixel whose zoom-by-zoom block it
// lies in, its coordinates divided by the zoom, so every hit rectangle
// holds at every zoom.
void publishMouse(const WindowState& w) {
    const bool inside = w.x >= 0 && w.y >= 0 && w.x < w.width * w.zoom && w.y < w.height * w.zoom;
    if (w.focused && w.entered && inside)
        setMouseState(MouseState{w.x / w.zoom, w.y / w.zoom, w.wheel, w.buttons});
    else
        setMouseState(MouseState{});
}

int buttonBit(Uint8 button) {
    switch (button) {
    case SDL_BUTTON_LEFT: return 1;
    case SDL_BUTTON_RIGHT: return 2;
    case SDL_BUTTON_MIDDLE: return 4;
    case SDL_BUTTON_X1: return 8;
    case SDL_BUTTON_X2: return 16;
    default: return 0;
    }
}

void windowEvent(WindowState& w, const SDL_WindowEvent& e) {
    switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE: queueKey(kCloseRequestKey); return;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SIZE_CHANGED: w.repaintAll = true; return;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        w.focused = true;
        clearKeyFlags();
        setWindowActive(true);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        w.focused = false;
        clearKeyFlags();
        setWindowActive(false);
        break;
    case SDL_WINDOWEVENT_ENTER:
        w.entered = true;
        SDL_GetMouseState(&w.x, &w.y);
        break;
    case SDL_WINDOWEVENT_LEAVE: w.entered = false; break;
    case SDL_WINDOWEVENT_MOVED: setWindowPlacement({e.data1, e.data2, w.zoom}); return;
    default: return;
    }
    publishMouse(w);
}

void offerReadKey(WindowState& w) {
    if (w.keyRead || !w.keyEntries.empty()) offerKey(w.keyRead ? &w.key : nullptr, w.keyEntries);
    w.keyRead = false;
    w.keyEntries.clear();
}

// X's own event comes before SDL's key and text events made from it.
void systemEvent(WindowState& w, const SDL_SysWMmsg& message) {
    ScreenReaderKey key;
    if (message.subsystem != SDL_SYSWM_X11 || !screenReaderKeyFrom(message.msg.x11.event, key))
        return;
    offerReadKey(w);
    if (key.press && !w.focused) return;
    w.key = key;
    w.keyRead = true;
}

void handleEvent(WindowState& w, const SDL_Event& e) {
    switch (e.type) {
    case SDL_SYSWMEVENT: systemEvent(w, *e.syswm.msg); break;
    case SDL_QUIT: queueKey(kCloseRequestKey); break;
    case SDL_WINDOWEVENT: windowEvent(w, e.window); break;
    // X delivers keys to the window under the pointer when the focus is on
    // the root window; only the active window takes keys.
    case SDL_KEYDOWN:
        if (!w.focused) break;
        setKeyDown(pcScanCode(e.key.keysym.scancode), true);
        w.textBlocked = e.key.keysym.mod & KMOD_LALT;
        if (const std::string entry = keyEntry(e.key.keysym); !entry.empty())
            w.keyEntries.push_back(entry);
        break;
    case SDL_KEYUP: setKeyDown(pcScanCode(e.key.keysym.scancode), false); break;
    case SDL_TEXTINPUT:
        if (w.focused && !w.textBlocked)
            for (const char c : cp437FromUtf8(e.text.text))
                w.keyEntries.push_back(std::string(1, c));
        break;
    case SDL_MOUSEMOTION:
        w.x = e.motion.x;
        w.y = e.motion.y;
        publishMouse(w);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        w.x = e.button.x;
        w.y = e.button.y;
        if (e.type == SDL_MOUSEBUTTONDOWN) {
            w.buttons |= buttonBit(e.button.button);
            // The back side button goes back as Alt+Left does, through the
            // key queue, so that it waits its turn behind typed keys.
            if (e.button.button == SDL_BUTTON_X1 && w.focused) queueKey(kAltLeftKey);
        } else
            w.buttons &= ~buttonBit(e.button.button);
        publishMouse(w);
        break;
    // The wheel scrolls the window under the pointer, active or not, as on
    // the rest of the desktop: each notch is one Up or Down entry.
    case SDL_MOUSEWHEEL: {
        const WheelNotches notches = wheelNotches(e.wheel);
        w.wheel += notches.counterStep;
        publishMouse(w);
        queueWheelNotches(notches.key, notches.count);
        break;
    }
    default: break;
    }
}

// Takes the rows whose pixels differ from those last shown (all rows after
// an expose) into w.rows, marking them in w.rowShown as not yet shown. A
// pass draws many rows over with what they already held: only the others
// cost a copy. Rows are compared under the surface's lock at surface size;
// the zooming is left for after, so the logic goes on drawing meanwhile.
// Returns whether any row is to be shown.
bool takeChangedRows(WindowState& w) {
    SurfaceBuffer& s = surfaceBuffer();
    std::lock_guard<std::mutex> guard(s.lock);
    int top = 0, bottom = -1;
    if (!takeDirtyRows(top, bottom) && !w.repaintAll) return false;
    if (w.repaintAll) top = 0, bottom = w.height - 1;
    bottom = std::min(bottom, std::min(s.height, w.height) - 1);
    const size_t columns = size_t(std::min(s.width, w.width));
    bool any = false;
    for (int y = top; y <= bottom; ++y) {
        uint8_t* shown = &w.rows[size_t(y) * w.width];
        const uint8_t* now = &s.pixels[size_t(y) * s.width];
        if (!w.repaintAll && !std::memcmp(shown, now, columns)) continue;
        std::memcpy(shown, now, columns);
        w.rowShown[size_t(y)] = false;
        any = true;
    }
    w.repaintAll = false;
    return any;
}

// Copies the rows changed since the last call through the palette to the
// window, each surface row as `zoom` window rows of `zoom`-pixel blocks;
// does nothing when nothing changed. A window of 32-bit pixels, the usual
// kind, gets them straight through a table of the palette's values.
void presentChanges(WindowState& w) {
    if (!takeChangedRows(w)) return;
    SDL_Surface* target = SDL_GetWindowSurface(w.window);
    if (!target) return;
    const int k = w.zoom;
    const bool direct = target->format->BytesPerPixel == 4;
    SDL_Surface* into = direct ? target : w.staging;
    Uint8* pixels = static_cast<Uint8*>(into->pixels);
    const size_t pitch = size_t(into->pitch), bytes = size_t(w.width) * k * (direct ? 4 : 1);
    uint32_t values[256];
    for (int i = 0; direct && i < 256; ++i) {
        const SDL_Color& c = w.staging->format->palette->colors[i];
        values[i] = SDL_MapRGB(target->format, c.r, c.g, c.b);
    }
    std::vector<SDL_Rect> spans;  // runs of changed rows, in window pixels
    for (int y = 0; y < w.height; ++y) {
        if (w.rowShown[size_t(y)]) continue;
        w.rowShown[size_t(y)] = true;
        Uint8* first = pixels + size_t(y) * k * pitch;
        const uint8_t* row = &w.rows[size_t(y) * w.width];
        if (direct)
            zoomRowThrough(row, w.width, k, values, reinterpret_cast<uint32_t*>(first));
        else
            zoomRow(row, w.width, k, first);
        for (int copy = 1; copy < k; ++copy) std::memcpy(first + copy * pitch, first, bytes);
        if (!spans.empty() && spans.back().y + spans.back().h == y * k)
            spans.back().h += k;
        else
            spans.push_back(SDL_Rect{0, y * k, w.width * k, k});
    }
    for (SDL_Rect& span : spans) {
        SDL_Rect copied = span;
        if (!direct) SDL_BlitSurface(w.staging, &span, target, &copied);
    }
    SDL_UpdateWindowSurfaceRects(w.window, spans.data(), int(spans.size()));
}

// ---------------------------------------------------------------- threads

struct Handover {
    std::mutex lock;
    std::condition_variable changed;
    int width = 0, height = 0;
    bool openAsked = false, openDone = false, opened = false;
};
Handover handover;
std::atomic<bool> logicDone{false};  // set under handover.lock, read without it too
std::string programName = "nuva";
std::atomic<bool> screenSaverAllowed{false};

// The main thread sleeps until the X connection has something to read or
// the logic wakes it through this descriptor: a drawing after the last
// copy, or the logic's end. Not SDL's own wake-up event: that is a message
// a second X connection sends to the window, and when it is still in
// flight as the window is destroyed, Xlib ends the program on a BadWindow
// error while SDL shuts down.
int wakeDescriptor = -1;

void wakeMainThread() {
    const uint64_t one = 1;
    (void)!write(wakeDescriptor, &one, sizeof one);
}

// Set while the logic waits for input: what it drew is then a whole frame,
// shown at once, where rows drawn in the middle of a pass wait for the
// refresh limit so that one change shows as one copy.
std::atomic<bool> logicWaiting{false};

void waitForWindowInput(int milliseconds) {
    logicWaiting = true;
    bool unshown;
    {
        SurfaceBuffer& s = surfaceBuffer();
        std::lock_guard<std::mutex> guard(s.lock);
        unshown = s.dirtyTop <= s.dirtyBottom;
    }
    if (unshown) wakeMainThread();
    waitForInputSignal(milliseconds);
    logicWaiting = false;
}

// ---------------------------------------------------------------- opening

// On the logic's thread: hands the request to the main thread and waits.
bool askToOpen(int width, int height) {
    std::unique_lock<std::mutex> guard(handover.lock);
    if (!handover.openAsked) {
        handover.width = width;
        handover.height = height;
        handover.openAsked = true;
        handover.changed.notify_all();
    }
    handover.changed.wait(guard, [] { return handover.openDone; });
    if (!handover.opened) {
        installBackEnd(consoleBackEnd());
    }
    return handover.opened;
}

// The mouse and the key flags are fed from the main thread as events come,
// so polling needs nothing more.
constexpr SurfaceBackEnd windowHooks() {
    SurfaceBackEnd hooks;
    hooks.open = askToOpen;
    hooks.waitForInput = waitForWindowInput;
    hooks.surfaceChanged = wakeMainThread;
    hooks.clipboardText = windowClipboardText;
    hooks.setClipboardText = setWindowClipboardText;
    return hooks;
}
constexpr SurfaceBackEnd kWindowBackEnd = windowHooks();

// The caption: the program file's name without directory and extension.
std::string captionFrom(const char* path) {
    std::string name = path ? path : "";
    name = name.substr(name.find_last_of('/') + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name.empty() ? "nuva" : name;
}

// The zoom the reader or the desktop asks for, lowered until the window
// fits the screen's usable area (saying so, since the reader asked).
int chooseZoom(int width, int height) {
    int zoom = zoomFromEnvironment(std::getenv("NUVA_ZOOM"), std::getenv("GDK_SCALE"));
    const char* driver = SDL_GetCurrentVideoDriver();
    if (zoom == 0)
        zoom = driver && !std::strcmp(driver, "x11") ? zoomFromResources(desktopResources()) : 1;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return zoom;
    const int fits = zoomThatFits(zoom, width, height, usable.w, usable.h);
    if (fits < zoom)
        std::fprintf(stderr,
                     "%s: at zoom %d the window would be %dx%d, larger than the screen's "
                     "usable %dx%d; zoom %d instead\n",
                     programName.c_str(), zoom, width * zoom, height * zoom, usable.w, usable.h,
                     fits);
    return fits;
}

bool createWindow(WindowState& w, int width, int height) {
    // With no display SDL would try every driver it has, noisily, and end
    // on its invisible offscreen one.
    if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") &&
        !std::getenv("WAYLAND_DISPLAY")) {
        SDL_SetError("no display available");
        return false;
    }
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");  // X11's own image, not OpenGL
    // A browser left open must not keep the screen from blanking and locking.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // Without this SDL drops a press that comes within moments of the window
    // becoming active: under a click-to-focus desktop, the very click that
    // activates the window.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
    // A display that cannot be reached also ends there.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!std::getenv("SDL_VIDEODRIVER") && driver &&
        (!std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy"))) {
        SDL_SetError("no display available");
        return false;
    }
    w.width = width;
    w.height = height;
    w.rows.assign(size_t(width) * height, 0);
    w.rowShown.assign(size_t(height), true);
    w.zoom = chooseZoom(width, height);
    w.window = SDL_CreateWindow(programName.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                width * w.zoom, height * w.zoom, SDL_WINDOW_SHOWN);
    w.staging = SDL_CreateRGBSurfaceWithFormat(0, width * w.zoom, height * w.zoom, 8,
                                               SDL_PIXELFORMAT_INDEX8);
    if (!w.window || !w.staging || !SDL_GetWindowSurface(w.window)) return false;
    SDL_Color colours[256];
    for (int i = 0; i < 256; ++i) {
        const Rgb c = paletteColour(uint8_t(i));
        colours[i] = SDL_Color{c.r, c.g, c.b, 255};
    }
    SDL_SetPaletteColors(w.staging->format->palette, colours, 0, 256);
    w.arrow = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    if (w.arrow) SDL_SetCursor(w.arrow);
    WindowPlacement placement{0, 0, w.zoom};
    SDL_GetWindowPosition(w.window, &placement.x, &placement.y);
    setWindowPlacement(placement);
    SDL_RaiseWindow(w.window);
    SDL_StartTextInput();
    // X's key events, for a screen reader to hear first.
    if (accessWanted()) SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    screenSaverAllowed = SDL_IsScreenSaverEnabled();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    const bool onX = SDL_GetWindowWMInfo(w.window, &info) && info.subsystem == SDL_SYSWM_X11;
    endWithTheDisplay(onX ? info.info.x11.window : 0, programName);
    noteClipboardDriver();
    return true;
}

void closeWindow(WindowState& w) {
    if (w.staging) SDL_FreeSurface(w.staging);
    if (w.arrow) SDL_FreeCursor(w.arrow);
    if (w.window) SDL_DestroyWindow(w.window);
    SDL_Quit();
}

// ---------------------------------------------------------------- waiting

// The X connection's descriptor, or -1 when the window is not on X.
int displayDescriptor(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return -1;
    return ConnectionNumber(info.info.x11.display);
}

// Sleeps up to `milliseconds` (no limit when negative) for X, the logic or
// the watched page file; true when the logic woke it.
bool sleepForWork(int display, int milliseconds) {
    // Not on X (or no wake-up descriptor): look every kRefreshMs instead.
    const bool blind = display < 0 || wakeDescriptor < 0;
    if (blind && (milliseconds < 0 || milliseconds > kRefreshMs)) milliseconds = kRefreshMs;
    // poll passes over a descriptor of -1.
    pollfd ready[3] = {{wakeDescriptor, POLLIN, 0},
                       {display, POLLIN, 0},
                       {fileWatchDescriptor(), POLLIN, 0}};
    const int got = poll(ready, 3, milliseconds);
    // A failure other than a signal's interruption would come back at once
    // on every call and keep a core busy: wait as when blind instead.
    if (got < 0 && errno != EINTR) SDL_Delay(Uint32(kRefreshMs));
    if (got <= 0) return false;
    // Told to the logic, whose event loop decides when to draw the page again.
    if ((ready[2].revents & POLLIN) && takeFileChanges()) noteWatchedFileChange();
    if (!(ready[0].revents & POLLIN)) return false;
    uint64_t count;
    (void)!read(wakeDescriptor, &count, sizeof count);
    return true;
}

// Events until the logic ends. Changed rows go to the window as soon as the
// logic waits for input again, so a change shows whole in one copy; while
// drawing goes on without a wait, at most every kRefreshMs. With a still
// page and no input the thread sleeps without a deadline. For a short while
// after input it still looks every kRefreshMs, for what an input method
// delivers later through a channel of its own.
void serviceWindow(WindowState& w) {
    const double refresh = kRefreshMs / 1000.0, settle = 0.2;
    const int display = displayDescriptor(w.window);
    double changedSince = monotonicSeconds() - refresh, busyUntil = monotonicSeconds();
    bool changed = true;
    while (!logicDone) {
        // First, so that the events SDL reads while it waits for the
        // clipboard's owner are handled below.
        serveClipboard();
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            handleEvent(w, e);
            busyUntil = monotonicSeconds() + settle;
        }
        offerReadKey(w);
        changed = changed || w.repaintAll;
        int wait = -1;
        const double now = monotonicSeconds();
        if (changed && (logicWaiting || w.repaintAll || now - changedSince >= refresh)) {
            presentChanges(w);
            changed = false;
        } else if (changed) {
            wait = int(std::ceil((changedSince + refresh - now) * 1000.0));
        }
        if (now < busyUntil) wait = wait < 0 ? kRefreshMs : std::min(wait, kRefreshMs);
        if (!logicDone && sleepForWork(display, wait) && !changed) {
            changed = true;
            changedSince = monotonicSeconds();
        }
    }
}

void finishLogic() {
    {
        std::lock_guard<std::mutex> guard(handover.lock);
        logicDone = true;
        handover.changed.notify_all();
    }
    wakeMainThread();
}

// A session bus that takes connections and does not answer in a moment is
// taken as none: SDL's start-up and the accessibility bridge would wait on
// it for ever (its library sets no deadline). Decided before any other
// thread runs, since the environment is changed.
void passOverSilentBus() {
    const int kAnswerMs = 500;
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (bus && *bus && !sessionBusAnswers(bus, kAnswerMs))
        setenv("DBUS_SESSION_BUS_ADDRESS", kNoSessionBus, 1);
}

}  // namespace

int runWithWindow(int (*logic)(int argc, char** argv), int argc, char** argv) {
    programName = captionFrom(argc > 0 ? argv[0] : nullptr);
    wakeDescriptor = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    setClipboardWaker(wakeMainThread);
    installBackEnd(&kWindowBackEnd);
    passOverSilentBus();
    startAccessBridge();
    int result = 0;
    std::thread worker([&] {
        result = logic(argc, argv);
        finishLogic();
    });
    std::unique_lock<std::mutex> guard(handover.lock);
    handover.changed.wait(guard, [] { return handover.openAsked || logicDone; });
    if (handover.openAsked) {
        guard.unlock();
        WindowState w;
        const bool opened = createWindow(w, handover.width, handover.height);
        if (!opened)
            std::fprintf(stderr, "%s: cannot open a window: %s\n", programName.c_str(),
                         SDL_GetError());
        guard.lock();
        handover.opened = opened;
        handover.openDone = true;
        handover.changed.notify_all();
        guard.unlock();
        if (opened) serviceWindow(w);
        letRefusalsPass();
        closeClipboard();
        closeWindow(w);
    } else {
        guard.unlock();
    }
    worker.join();
    stopAccessBridge();
    restoreConsole();
    return result;
}

bool windowAllowsScreenSaver() { return screenSaverAllowed; }

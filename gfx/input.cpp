// The input side of the surface: the key queue, the key-held flags, the
// mouse with the press kept while the logic listens, Escape's stop request,
// the watched file's change and the clipboard. Back ends feed it from any
// thread; the logic reads it, and waits for it, on its own.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <string>

#include "gfx/keys.h"
#include "gfx/surface.h"
#include "gfx/surface_internal.h"

namespace {

const size_t kKeyQueueSize = 15;
// Set by every press of Escape: the reader asks to stop the transfers
// under way. Atomic, because a transfer's wait reads it every few
// milliseconds.
std::atomic<bool> stopAsked{false};

// One place in the key queue: a key, or the notches of one wheel turn in one
// direction, which `count` readKey calls give out one by one.
struct QueuedKey {
    std::string key;
    int count = 1;
    bool wheel = false;
};

struct InputState {
    std::mutex lock;
    std::condition_variable arrived;
    std::deque<QueuedKey> keys;
    bool keysHeldBack = false;  // keys pressed now are dropped (holdBackKeys)
    bool keyDown[128] = {};
    MouseState mouse;
    // From the logic's entering a wait until its next poll (or until it takes
    // a key to act on) it is listening: a press then is a click on what the
    // reader sees, and is kept for that poll even if released before it.
    bool listening = false;
    bool tapKept = false;
    MouseState tap;            // the mouse as the kept press left it
    int32_t tapButtons = 0;    // the buttons that press put down
    size_t keysBeforeTap = 0;  // readKey results queued before the press, not yet read
    bool fileChanged = false;  // the watched file changed since the logic last asked
    uint64_t events = 0;       // counts every input fed by a back end
    uint64_t eventsSeen = 0;   // `events` when the logic last looked
    // Clicks queued by queueClick, oldest first; the front one is down once
    // a poll has shown its press.
    std::deque<MouseState> clicks;
    bool clickDown = false;
};

InputState& input() {
    static InputState state;
    return state;
}

void forgetTap(InputState& in) {
    in.tapKept = false;
    in.tapButtons = 0;
}

void noteInput(InputState& in) {
    ++in.events;
    in.arrived.notify_all();
}

// With the input lock held: a new place at the back, the oldest dropped
// when all are taken.
void pushKey(InputState& in, QueuedKey entry) {
    if (in.keysHeldBack) return;
    if (in.keys.size() >= kKeyQueueSize) {
        in.keysBeforeTap -= std::min(in.keysBeforeTap, size_t(in.keys.front().count));
        in.keys.pop_front();
    }
    in.keys.push_back(std::move(entry));
    noteInput(in);
}

}  // namespace

void queueKey(const std::string& key) {
    InputState& in = input();
    std::lock_guard<std::mutex> guard(in.lock);
    pushKey(in, QueuedKey{key, 1, false});
}

void queueWheelNotches(const std::string& key, int notches) {
    if (notches <= 0) return;
    InputState& in = input();
    std::lock_guard<std::mutex> guard(in.lock);
    if (in.keysHeldBack) return;
    if (!in.keys.empty() && in.keys.back().wheel && in.keys.back().key == key) {
        in.keys.back().count += notches;
        noteInput(in);
    } else {
        pushKey(in, QueuedKey{key, notches, true});
    }
}

std::string readKey() {
    InputState& in = input();
    std::lock_guard<std::mutex> guard(in.lock);
    if (in.keys.empty()) return {};
    QueuedKey& front = in.keys.front();
    std::string key = front.key;
    if (--front.count == 0) in.keys.pop_front();
    // The logic now acts on the key, and may change the page, before it
    // polls again: a press from here on is made while it is busy, and a
    // kept press made before this key was typed would act on a page it
    // was not made on.
    in.listening = false;
    if (in.keysBeforeTap > 0)
        --in.keysBeforeTap;
    else
        forgetTap(in);
    return key;
}

void holdBackKeys(bool held) {
    InputState& in = input();
    std::lock_guard<std::mutex> guard(in.lock);
    in.keysHeldBack = held;
}

void setKeyDown(int scanCode, bool down) {
    if (scanCode < 0 || scanCode > 127) return;
    InputState& in = input();
    std::lock_guard<std::mutex> guard(in.lock);
    in.keyDown[scanCode] = down;
    if (scanCode == kEscapeScanCode && down) stopAsked = true;
    noteInput(in);
}

void clearKeyFlags() {
    InputState& in = input();
    std::lock_guard<std::mutex> guard(in.lock);
    std::fill(std::begin(in.keyDown), std::end(in.keyDown), false);
    noteInput(in);
}

bool isKeyDown(int scanCode) {
    if (scanCode < 0 || scanCode > 127) return false;
    const SurfaceBackEnd* b = currentBackEnd();
    if (b->keyHeld) return b->keyHeld(scanCode);
    InputState& in = input();
    std::lock_guard<std::mutex> guard(in.lock);
    return in.keyDown[scanCode];
}

void setMouseState(MouseState state) {
    InputState& in = input();
    std::lock_guard<std::mutex> guard(in.lock);
    const int32_t held = std::max(in.mouse.buttons, 0), now = std::max(state.buttons, 0);
    if ((now & ~held) != 0 && in.listening && !in.tapKept) {
        in.tapKept = true;
        in.tap = state;
        in.tapButtons = now & ~held;
        in.keysBeforeTap = 0;
        for (const QueuedKey& k : in.keys) in.keysBeforeTap += size_t(k.count);
    }
    in.mouse = state;
    noteInput(in);
}

void queueClick(int x, int y) {
    InputState& in = input();
    std::lock_guard<std::mutex> guard(in.lock);
    in.clicks.push_back(MouseState{x, y, 0, 1});
    noteInput(in);
}

// With the input lock held: the press of the oldest queued click, then its
// release, each shown to one poll.
MouseState takeQueuedClick(InputState& in) {
    MouseState m = in.clicks.front();
    m.wheel = in.mouse.wheel;
    if (in.clickDown) {
        m.buttons = 0;
        in.clicks.pop_front();
    }
    in.clickDown = !in.clickDown;
    return m;
}

MouseState pollMouse() {
    const SurfaceBackEnd* b = currentBackEnd();
    if (b->beforePollMouse) b->beforePollMouse();
    InputState& in = input();
    std::lock_guard<std::mutex> guard(in.lock);
    if (!in.clicks.empty()) {
        in.listening = false;
        in.eventsSeen = in.events;
        return takeQueuedClick(in);
    }
    MouseState m = in.mouse;
    // A press kept while listening and let go before this poll is reported
    // once, where and as it was made: a quick tap is never lost. Otherwise
    // the buttons are those held now, so a press made and released while
    // the logic was busy acts nowhere.
    const bool stillHeld = m.buttons >= 0 && (m.buttons & in.tapButtons) == in.tapButtons;
    if (in.tapKept && !stillHeld) m = in.tap;
    forgetTap(in);
    in.listening = false;
    in.eventsSeen = in.events;
    return m;
}

void resetInput() {
    InputState& in = input();
    std::lock_guard<std::mutex> guard(in.lock);
    in.keys.clear();
    std::fill(std::begin(in.keyDown), std::end(in.keyDown), false);
    in.mouse = MouseState();
    in.listening = false;
    in.fileChanged = false;
    in.clicks.clear();
    in.clickDown = false;
    in.keysHeldBack = false;
    forgetTap(in);
    stopAsked = false;
    noteInput(in);
}

bool stopRequested() { return stopAsked; }

void clearStopRequest() { stopAsked = false; }

void noteWatchedFileChange() {
    InputState& in = input();
    std::lock_guard<std::mutex> guard(in.lock);
    in.fileChanged = true;
    noteInput(in);
}

bool takeWatchedFileChange() {
    InputState& in = input();
    std::lock_guard<std::mutex> guard(in.lock);
    const bool changed = in.fileChanged;
    in.fileChanged = false;
    return changed;
}

std::string clipboardText(Selection which) {
    const SurfaceBackEnd* b = currentBackEnd();
    return b->clipboardText ? b->clipboardText(which) : std::string();
}

void setClipboardText(const std::string& utf8) {
    const SurfaceBackEnd* b = currentBackEnd();
    if (b->setClipboardText) b->setClipboardText(utf8);
}

// Returns at once when a key is waiting or input arrived since the logic
// last polled, so nothing fed just before the call is slept through.
void waitForInputSignal(int milliseconds) {
    InputState& in = input();
    std::unique_lock<std::mutex> guard(in.lock);
    const auto inputCame = [&] { return !in.keys.empty() || in.events != in.eventsSeen; };
    if (milliseconds < 0)
        in.arrived.wait(guard, inputCame);
    else
        in.arrived.wait_for(guard, std::chrono::milliseconds(milliseconds), inputCame);
    in.eventsSeen = in.events;
}

void waitForInput(int milliseconds) {
    {
        InputState& in = input();
        std::lock_guard<std::mutex> guard(in.lock);
        in.listening = true;
    }
    const SurfaceBackEnd* b = currentBackEnd();
    if (b->waitForInput) b->waitForInput(milliseconds);
}

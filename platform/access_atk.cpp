// ATK's bridge to the desktop's accessibility bus, without a toolkit: NUVA
// supplies ATK's root object and toolkit name, and runs the bridge's D-Bus
// dispatch on GLib's main context on a thread of its own. That thread owns
// every ATK object; the logic only publishes (platform/access.h) and wakes it,
// and a screen reader's click comes back as queued input. With no input and
// nothing published the thread sleeps in poll, so an idle window still
// never wakes.
#include "platform/access_atk.h"

#include <atk-bridge.h>
#include <glib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "platform/access_tree_atk.h"
#include "platform/session_bus.h"

namespace {

struct Bridge {
    std::thread thread;
    std::mutex lock;
    std::condition_variable ended;
    bool running = false;  // the thread has not ended yet
    GMainLoop* loop = nullptr;
};
Bridge bridge;
std::atomic<bool> wakePending{false};

// A screen reader learns what went wrong from what it reads; GLib's and the
// bridge's own messages would only clutter the reader's terminal.
GLogWriterOutput dropMessage(GLogLevelFlags, const GLogField*, gsize, gpointer) {
    return G_LOG_WRITER_HANDLED;
}

// ---------------------------------------------------------------- the tree

bool isControl(const AccessElement& e) {
    return e.role == AccessRole::Button || e.role == AccessRole::AddressBar;
}

size_t pageElementCount(const AccessView& view) {
    size_t n = 0;
    while (n < view.elements.size() && !isControl(view.elements[n])) ++n;
    return n;
}

std::string documentText(const std::vector<std::string>& rows) {
    size_t shown = rows.size();
    while (shown > 0 && rows[shown - 1].empty()) --shown;
    std::string text;
    for (size_t i = 0; i < shown; ++i) text += rows[i] + (i + 1 < shown ? "\n" : "");
    return text;
}

gint characters(const std::string& s) { return gint(g_utf8_strlen(s.c_str(), glong(s.size()))); }

// Only what changed, after the start both texts share: a typed character
// is one inserted, Backspace one removed, as a screen reader echoes them.
void textReplaced(AtkObject* object, const std::string& before, const std::string& after) {
    if (before == after) return;
    size_t same = 0;
    while (same < before.size() && same < after.size() && before[same] == after[same]) ++same;
    while (same > 0 && (static_cast<unsigned char>(before[same]) & 0xc0) == 0x80) --same;
    const gint at = characters(before.substr(0, same));
    const std::string removed = before.substr(same), inserted = after.substr(same);
    if (!removed.empty())
        g_signal_emit_by_name(object, "text-remove", at, characters(removed), removed.c_str());
    if (!inserted.empty())
        g_signal_emit_by_name(object, "text-insert", at, characters(inserted), inserted.c_str());
}

// What an entry holds changed: step by step while its box is open, each
// with the caret at the end of the text, as typing moves it.
std::vector<std::string> edits;  // taken with the view

void entryTyped(AtkObject* object, const AccessElement& was, const AccessElement& now) {
    const bool typing = was.focused && now.focused &&
                        (now.role == AccessRole::Field || now.role == AccessRole::AddressBar);
    std::string last = was.text;
    std::vector<std::string> steps = typing ? edits : std::vector<std::string>{};
    steps.push_back(now.text);
    for (const std::string& step : steps) {
        if (step == last) continue;
        textReplaced(object, last, step);
        g_signal_emit_by_name(object, "text-caret-moved", characters(step));
        last = step;
    }
}

// Whether two elements are the same thing on the same page: a page's
// element by its kind, label and place on the page (which a scroll moves on
// screen), a control by its place in the window.
bool sameThing(const AccessView& a, const AccessElement& x, const AccessView& b,
               const AccessElement& y) {
    const bool control = isControl(x);
    const int rowHeight = 8, shiftA = control ? 0 : a.scrollRow * rowHeight,
              shiftB = control ? 0 : b.scrollRow * rowHeight;
    return (control || a.page == b.page) && x.role == y.role && x.left == y.left &&
           x.top + shiftA == y.top + shiftB && (control || x.name == y.name);
}

void elementChanged(AtkObject* o, const AccessElement& was, const AccessElement& now) {
    if (was.name != now.name) g_object_notify(G_OBJECT(o), "accessible-name");
    entryTyped(o, was, now);
    if (was.enabled != now.enabled) {
        atk_object_notify_state_change(o, ATK_STATE_ENABLED, now.enabled);
        atk_object_notify_state_change(o, ATK_STATE_SENSITIVE, now.enabled);
    }
}

// The objects for elements first..first+count of the view, children of
// `parent` from `indexBase` on. What stays on screen keeps its object, told
// what changed about it; what left loses its object, so that a screen
// reader never finds another element behind an object it knows; what came
// gets a new one.
void syncObjects(std::vector<AtkObject*>& objects, AtkObject* parent, gint indexBase,
                 const AccessView& before, size_t beforeFirst, size_t first, size_t count) {
    const AccessView& view = accessTree().shown.view;
    std::vector<int> from(count, -1);
    std::vector<bool> kept(objects.size(), false);
    for (size_t i = 0; i < count; ++i)
        for (size_t j = 0; j < objects.size() && from[i] < 0; ++j)
            if (!kept[j] &&
                sameThing(view, view.elements[first + i], before, before.elements[beforeFirst + j]))
                from[i] = int(j), kept[j] = true;
    for (size_t j = objects.size(); j-- > 0;) {
        if (kept[j]) continue;
        setElementIndex(objects[j], -1);
        g_signal_emit_by_name(parent, "children-changed::remove", indexBase + gint(j), objects[j]);
        g_object_unref(objects[j]);
    }
    std::vector<AtkObject*> now;
    for (size_t i = 0; i < count; ++i) {
        if (from[i] < 0) {
            now.push_back(newAccessible(NodeKind::Element, int(first + i), parent));
            g_signal_emit_by_name(parent, "children-changed::add", indexBase + gint(i), now[i]);
            continue;
        }
        now.push_back(objects[size_t(from[i])]);
        setElementIndex(now[i], int(first + i));
        elementChanged(now[i], before.elements[beforeFirst + size_t(from[i])],
                       view.elements[first + i]);
    }
    objects.swap(now);
}

// The object of the element with the keyboard's focus, null when none has.
AtkObject* focusedObject() {
    const AccessTree& tree = accessTree();
    for (const std::vector<AtkObject*>* objects : {&tree.pageObjects, &tree.controlObjects})
        for (AtkObject* o : *objects)
            if (const AccessElement* e = elementOf(o); e && e->focused) return o;
    return nullptr;
}

// The focus leaves the object that had it, then comes to the one that has
// it, so that a screen reader ends where the focus is.
void moveFocus() {
    AccessTree& tree = accessTree();
    AtkObject* now = focusedObject();
    if (now == tree.focused) return;
    if (tree.focused) {
        atk_object_notify_state_change(tree.focused, ATK_STATE_FOCUSED, FALSE);
        g_object_unref(tree.focused);
    }
    tree.focused = now ? ATK_OBJECT(g_object_ref(now)) : nullptr;
    if (now) atk_object_notify_state_change(now, ATK_STATE_FOCUSED, TRUE);
}

void windowActivation(bool active) {
    AccessTree& tree = accessTree();
    atk_object_notify_state_change(tree.frame, ATK_STATE_ACTIVE, active);
    g_signal_emit_by_name(tree.frame, active ? "activate" : "deactivate");
}

// A message that appears is announced as the status coming into view, also
// when the bridge, taking the status late, never saw the empty one between
// two messages. A message that changes in place (a download's progress) is
// only a text change, which a screen reader reads when asked.
void statusChanged(const AccessPublished& before) {
    AccessTree& tree = accessTree();
    const std::string& now = tree.shown.status;
    textReplaced(tree.status, before.status, now);
    g_object_notify(G_OBJECT(tree.status), "accessible-name");
    const bool appeared = tree.shown.appearances != before.appearances && !now.empty();
    if (!before.status.empty() && (appeared || now.empty()))
        atk_object_notify_state_change(tree.status, ATK_STATE_SHOWING, FALSE);
    if (appeared) atk_object_notify_state_change(tree.status, ATK_STATE_SHOWING, TRUE);
}

// The document's offset of the start of a row of the window.
int rowOffset(size_t row) {
    const std::vector<std::string>& rows = accessTree().shown.view.rows;
    int offset = 0;
    for (size_t i = 0; i < row && i < rows.size(); ++i) offset += characters(rows[i]) + 1;
    return std::min(offset, characters(accessTree().text));
}

// After a scroll the caret goes to what came into view, the first row
// below what was shown before (the top after a scroll up), so that the
// screen reader reads it; a scroll the screen reader asked for itself while
// reading all moves it to the top without a word.
void scrolled(int scrollRowBefore) {
    AccessTree& tree = accessTree();
    const AccessView& view = tree.shown.view;
    const int rows = int(view.rows.size()), step = view.scrollRow - scrollRowBefore;
    const bool asked = tree.scrollTarget >= 0;
    if (asked && (view.scrollRow >= tree.scrollTarget || view.atEnd)) tree.scrollTarget = -1;
    tree.readOn = asked;
    const int caretBefore = tree.caret;
    tree.caret = step > 0 && step < rows && !asked ? rowOffset(size_t(rows - step)) : 0;
    if (asked) return;
    // The text under the caret is new even where its offset is not, and a
    // screen reader passes over a caret said to stand where it stood: the
    // move is then told as from no place (-1), and it reads the caret's.
    g_signal_emit_by_name(tree.document, "text-caret-moved",
                          tree.caret == caretBefore ? -1 : tree.caret);
}

// Tells the screen reader what changed between the view it had and `next`:
// the window's activation first, then the focus leaving what had it, the
// elements, the document's text and load, the focus coming to what has it,
// and the status.
void applyPublished(AccessPublished next) {
    AccessTree& tree = accessTree();
    const bool documentHadFocus = documentFocused();
    const AccessPublished before = std::exchange(tree.shown, std::move(next));
    const std::string beforeText = std::exchange(tree.text, documentText(tree.shown.view.rows));
    const AccessView &was = before.view, &view = tree.shown.view;
    if (before.windowActive != tree.shown.windowActive) windowActivation(tree.shown.windowActive);
    if (documentHadFocus && !documentFocused())
        atk_object_notify_state_change(tree.document, ATK_STATE_FOCUSED, FALSE);
    const size_t pageBefore = pageElementCount(was), pageNow = pageElementCount(view);
    syncObjects(tree.pageObjects, tree.document, 0, was, 0, 0, pageNow);
    syncObjects(tree.controlObjects, tree.frame, 1, was, pageBefore, pageNow,
                view.elements.size() - pageNow);
    moveFocus();
    textReplaced(tree.document, beforeText, tree.text);
    tree.caret = view.page != was.page ? 0 : std::min(tree.caret, characters(tree.text));
    if (view.page != was.page) tree.scrollTarget = -1, tree.readOn = false;
    if (view.page == was.page && view.scrollRow != was.scrollRow) scrolled(was.scrollRow);
    // The location is told once a page: as the document's new name. The
    // frame answers with it too, but a screen reader speaks a window's new
    // name as well, which would say it twice.
    if (view.page != was.page || view.location != was.location) {
        g_object_notify(G_OBJECT(tree.document), "accessible-name");
        g_signal_emit_by_name(tree.document, "load-complete");
    }
    if (!documentHadFocus && documentFocused())
        atk_object_notify_state_change(tree.document, ATK_STATE_FOCUSED, TRUE);
    if (before.status != tree.shown.status || before.appearances != tree.shown.appearances)
        statusChanged(before);
}

gboolean takePublished(gpointer) {
    wakePending = false;
    AccessPublished next = accessTree().shown;
    if (!takeAccessPublished(next, edits)) return G_SOURCE_REMOVE;
    // The window is told active only once it has a page to be named by, so
    // that the screen reader's first word on it is the location.
    if (next.view.page == 0 && next.view.location.empty()) next.windowActive = false;
    applyPublished(std::move(next));
    return G_SOURCE_REMOVE;
}

// On the logic's thread: one wake-up for any number of publications.
void wakeBridge() {
    if (wakePending.exchange(true)) return;
    GSource* source = g_idle_source_new();
    g_source_set_callback(source, takePublished, nullptr, nullptr);
    g_source_attach(source, g_main_context_default());
    g_source_unref(source);
}

void buildTree() {
    AccessTree& tree = accessTree();
    tree.application = newAccessible(NodeKind::Application, -1, nullptr);
    tree.frame = newAccessible(NodeKind::Frame, -1, tree.application);
    tree.document = newAccessible(NodeKind::Document, -1, tree.frame);
    tree.status = newAccessible(NodeKind::Status, -1, tree.frame);
}

void runBridge() {
    g_log_set_writer_func(dropMessage, nullptr, nullptr);
    installUtil();
    buildTree();
    takePublished(nullptr);
    if (atk_bridge_adaptor_init(nullptr, nullptr) != 0) {
        // No accessibility bus: nobody can listen, so nothing is worth
        // publishing.
        setAccessWanted(false);
        return;
    }
    {
        std::lock_guard<std::mutex> guard(bridge.lock);
        bridge.loop = g_main_loop_new(g_main_context_default(), FALSE);
    }
    setAccessWaker(wakeBridge);
    wakeBridge();  // what was published while the bridge started
    openKeyRoute(true);
    g_main_loop_run(bridge.loop);
    openKeyRoute(false);
    setAccessWaker(nullptr);
    atk_bridge_adaptor_cleanup();
}

gboolean quitLoop(gpointer) {
    g_main_loop_quit(bridge.loop);
    return G_SOURCE_REMOVE;
}

}  // namespace

AccessTree& accessTree() {
    static AccessTree tree;
    return tree;
}

void startAccessBridge() {
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const char* off = std::getenv("NO_AT_BRIDGE");
    if (!bus || !*bus || !std::strcmp(bus, kNoSessionBus) || (off && !std::strcmp(off, "1")))
        return;
    setAccessWanted(true);
    bridge.running = true;
    bridge.thread = std::thread([] {
        runBridge();
        std::lock_guard<std::mutex> guard(bridge.lock);
        bridge.running = false;
        bridge.ended.notify_all();
    });
}

// A bus that does not answer must not hold the program's end: the thread
// is left to end with the process after a moment.
void stopAccessBridge() {
    if (!bridge.thread.joinable()) return;
    std::unique_lock<std::mutex> guard(bridge.lock);
    if (bridge.loop) {
        GSource* source = g_idle_source_new();
        g_source_set_callback(source, quitLoop, nullptr, nullptr);
        g_source_attach(source, g_main_context_default());
        g_source_unref(source);
    }
    const bool ended =
        bridge.ended.wait_for(guard, std::chrono::seconds(1), [] { return !bridge.running; });
    guard.unlock();
    if (ended)
        bridge.thread.join();
    else
        bridge.thread.detach();
}

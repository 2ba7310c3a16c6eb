// Keys reach the screen reader before NUVA: ATK's util class keeps the
// bridge's key listeners, and every key event the window reads is handed
// to them on the bridge's thread, in the order the keys came. A listener
// answers at once whether the screen reader takes the key for itself (its
// own commands); only the entries of the keys it leaves go to the key
// queue. The screen reader also learns from each key to stop speaking.
#include <glib.h>

#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <utility>

#include "gfx/surface_internal.h"
#include "platform/access_atk.h"
#include "platform/access_tree_atk.h"

namespace {

struct KeyListener {
    AtkKeySnoopFunc call;
    gpointer data;
};
std::map<guint, KeyListener> keyListeners;  // the bridge's thread only
guint lastKeyListener = 0;

struct Offered {
    bool hasKey = false;
    ScreenReaderKey key;
    std::vector<std::string> entries;
};

struct KeyRoute {
    std::mutex lock;
    std::deque<Offered> waiting;
    bool open = false;  // the bridge's loop runs with a key listener
    bool wakePending = false;
};
KeyRoute route;
std::atomic<int> listenerCount{0};
bool handing = false;  // the bridge's thread is handing keys to the listeners

guint addKeyListener(AtkKeySnoopFunc listener, gpointer data) {
    keyListeners[++lastKeyListener] = {listener, data};
    ++listenerCount;
    return lastKeyListener;
}

void removeKeyListener(guint id) {
    if (keyListeners.erase(id)) --listenerCount;
}

// Whether a listener takes the key. Each one hears it, as in the toolkits.
bool taken(const ScreenReaderKey& key) {
    AtkKeyEventStruct event{};
    event.type = key.press ? ATK_KEY_EVENT_PRESS : ATK_KEY_EVENT_RELEASE;
    event.state = key.state;
    event.keyval = key.keysym;
    event.string = const_cast<gchar*>(key.name.c_str());
    event.length = gint(key.name.size());
    event.keycode = guint16(key.keycode);
    event.timestamp = key.time;
    std::vector<KeyListener> now;  // a listener may remove itself
    for (const auto& entry : keyListeners) now.push_back(entry.second);
    bool consumed = false;
    for (const KeyListener& l : now) consumed = l.call(&event, l.data) != 0 || consumed;
    return consumed;
}

void queueAll(const std::vector<std::string>& entries) {
    for (const std::string& e : entries) queueKey(e);
}

// A listener waits for the screen reader's answer, and may run the bridge's
// loop meanwhile: keys offered then wait for the one being handed on.
gboolean handKeys(gpointer) {
    {
        std::lock_guard<std::mutex> guard(route.lock);
        route.wakePending = false;
    }
    if (handing) return G_SOURCE_REMOVE;
    handing = true;
    for (;;) {
        Offered next;
        {
            std::lock_guard<std::mutex> guard(route.lock);
            if (route.waiting.empty()) break;
            next = std::move(route.waiting.front());
            route.waiting.pop_front();
        }
        if (!next.hasKey || !taken(next.key)) queueAll(next.entries);
    }
    handing = false;
    return G_SOURCE_REMOVE;
}

}  // namespace

void installKeyListeners(AtkUtilClass* util) {
    util->add_key_event_listener = addKeyListener;
    util->remove_key_event_listener = removeKeyListener;
}

void openKeyRoute(bool open) {
    std::deque<Offered> left;
    {
        std::lock_guard<std::mutex> guard(route.lock);
        route.open = open;
        if (!open) left.swap(route.waiting);
    }
    // The bridge is gone: what it had not handed on is the reader's typing.
    for (const Offered& o : left) queueAll(o.entries);
}

void offerKey(const ScreenReaderKey* key, std::vector<std::string> entries) {
    {
        std::lock_guard<std::mutex> guard(route.lock);
        if (!route.open || (listenerCount == 0 && route.waiting.empty())) {
            queueAll(entries);
            return;
        }
        Offered o;
        o.hasKey = key != nullptr;
        if (key) o.key = *key;
        o.entries = std::move(entries);
        route.waiting.push_back(std::move(o));
        if (route.wakePending) return;
        route.wakePending = true;
    }
    GSource* source = g_idle_source_new();
    g_source_set_callback(source, handKeys, nullptr, nullptr);
    g_source_attach(source, g_main_context_default());
    g_source_unref(source);
}

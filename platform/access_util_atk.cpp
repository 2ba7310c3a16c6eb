// ATK's util class, which the bridge asks for the root object, the
// toolkit's name and the listeners it sets: for signals (by
// "toolkit:type:signal" names) and for keys (platform/access_keys_atk.cpp).
#include <glib.h>

#include <map>
#include <utility>

#include "base/version.h"
#include "platform/access_tree_atk.h"

namespace {

AtkObject* rootObject() { return accessTree().application; }
const gchar* toolkitName() { return "NUVA"; }
const gchar* toolkitVersion() { return NUVA_VERSION; }

// The bridge listens to signals by "toolkit:type:signal" names; each is an
// emission hook on that signal.
std::map<guint, std::pair<guint, gulong>> listeners;  // id: signal, hook
guint lastListener = 0;

guint addGlobalListener(GSignalEmissionHook listener, const gchar* eventType) {
    gchar** parts = g_strsplit(eventType, ":", 3);
    guint id = 0;
    const GType type = parts[0] && parts[1] && parts[2] ? g_type_from_name(parts[1]) : 0;
    if (type != 0) {
        if (G_TYPE_IS_INTERFACE(type))
            g_type_default_interface_ref(type);
        else
            g_type_class_ref(type);
        const guint signal = g_signal_lookup(parts[2], type);
        if (signal != 0) {
            const gulong hook =
                g_signal_add_emission_hook(signal, 0, listener, g_strdup(eventType), g_free);
            id = ++lastListener;
            listeners[id] = {signal, hook};
        }
    }
    g_strfreev(parts);
    return id;
}

void removeGlobalListener(guint id) {
    const auto found = listeners.find(id);
    if (found == listeners.end()) return;
    g_signal_remove_emission_hook(found->second.first, found->second.second);
    listeners.erase(found);
}

}  // namespace

void installUtil() {
    // The interfaces whose signals the bridge asks for by name.
    g_type_ensure(ATK_TYPE_TEXT);
    g_type_ensure(ATK_TYPE_DOCUMENT);
    g_type_ensure(ATK_TYPE_WINDOW);
    g_type_ensure(ATK_TYPE_COMPONENT);
    auto* util = ATK_UTIL_CLASS(g_type_class_ref(ATK_TYPE_UTIL));
    util->get_root = rootObject;
    util->get_toolkit_name = toolkitName;
    util->get_toolkit_version = toolkitVersion;
    util->add_global_event_listener = addGlobalListener;
    util->remove_global_event_listener = removeGlobalListener;
    installKeyListeners(util);
}

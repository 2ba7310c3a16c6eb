// ATK's objects for what the window shows: one GObject type for everything
// a screen reader can find on screen and click, one that also holds text
// (the document, entries, links, the status) and one for the document,
// which tells that a page has loaded. Each answers from the view the bridge
// took last (platform/access_tree_atk.h), on the bridge's thread.
#include <glib.h>

#include <string>

#include "gfx/surface.h"
#include "gfx/surface_internal.h"
#include "platform/access_tree_atk.h"

namespace {

// The AtkObject comes first so that a pointer to the GObject instance is also a pointer to this
// struct, which nodeOf relies on. `kind` chooses how every callback answers. `element` indexes the
// shown view's elements, or is -1 for the application, frame, document and status nodes and for an
// element object that syncObjects has let go.
struct NuvaAccessible {
    AtkObject parent;
    NodeKind kind;
    int element;
};
// The parent class struct comes first, as GObject needs for any class that derives from another;
// none of the subtypes adds a field.
struct NuvaAccessibleClass {
    AtkObjectClass parent;
};
// The subtypes hold no data of their own and differ only in the interfaces they add: text here,
// window for the frame, document (on top of text) for the document.
struct NuvaTextual {
    NuvaAccessible parent;
};
struct NuvaTextualClass {
    NuvaAccessibleClass parent;
};
struct NuvaFrame {
    NuvaAccessible parent;
};
struct NuvaFrameClass {
    NuvaAccessibleClass parent;
};
struct NuvaDocument {
    NuvaTextual parent;
};
struct NuvaDocumentClass {
    NuvaTextualClass parent;
};

// textOf returns a reference, so an element object whose element is gone needs a string that lives
// as long as the program.
const std::string kNoText;

// This cast is unchecked, so it holds only for objects made by newAccessible, whose types all
// derive from NuvaAccessible.
NuvaAccessible* nodeOf(gpointer object) { return reinterpret_cast<NuvaAccessible*>(object); }
NodeKind kindOf(gpointer object) { return nodeOf(object)->kind; }

// The page's elements come first in the view's list, so an element index below this count is a
// page element and any index at or above it is a control.
size_t pageCount() { return accessTree().pageObjects.size(); }

// ---------------------------------------------------------------- AtkObject

AtkRole roleOf(AtkObject* object) {
    // Nodes other than elements have fixed roles; an element object whose element is gone answers
    // as unknown, and Submit and Button fall through to the push button below.
    switch (kindOf(object)) {
    case NodeKind::Application: return ATK_ROLE_APPLICATION;
    case NodeKind::Frame: return ATK_ROLE_FRAME;
    case NodeKind::Document: return ATK_ROLE_DOCUMENT_FRAME;
    case NodeKind::Status: return ATK_ROLE_NOTIFICATION;
    case NodeKind::Element: break;
    }
    const AccessElement* e = elementOf(object);
    if (!e) return ATK_ROLE_UNKNOWN;
    switch (e->role) {
    case AccessRole::Link:
    case AccessRole::DownloadLink: return ATK_ROLE_LINK;
    case AccessRole::Field:
    case AccessRole::AddressBar: return ATK_ROLE_ENTRY;
    case AccessRole::Submit:
    case AccessRole::Button: break;
    }
    return ATK_ROLE_PUSH_BUTTON;
}

// The returned pointers point into tree.shown, so they last only until the bridge applies the next
// publication.
const gchar* nameOf(AtkObject* object) {
    const AccessTree& tree = accessTree();
    switch (kindOf(object)) {
    case NodeKind::Application: return "NUVA";
    // With no page on screen (Back from the first) there is no location
    // to name it by, and an empty name reads as nothing.
    case NodeKind::Frame:
    case NodeKind::Document:
        return tree.shown.view.location.empty() ? "no page" : tree.shown.view.location.c_str();
    case NodeKind::Status: return tree.shown.status.c_str();
    case NodeKind::Element: break;
    }
    const AccessElement* e = elementOf(object);
    return e ? e->name.c_str() : "";
}

// Only a download link gets a description, so that a screen reader can tell it from a link that
// opens a page.
const gchar* descriptionOf(AtkObject* object) {
    const AccessElement* e = elementOf(object);
    return e && e->role == AccessRole::DownloadLink ? "downloads the file it links to" : "";
}

// The frame's children are the document, then the controls, then the status: with 3 controls it
// has 5, namely the document at 0, the controls at 1 to 3, and the status at 4.
gint childCount(AtkObject* object) {
    const AccessTree& tree = accessTree();
    switch (kindOf(object)) {
    case NodeKind::Application: return 1;
    case NodeKind::Frame: return gint(tree.controlObjects.size() + 2);
    case NodeKind::Document: return gint(pageCount());
    default: return 0;
    }
}

// ATK's ref_child hands the caller a reference of its own, hence the g_object_ref. The index
// layout must match indexInParent and the indexes syncObjects puts in its children-changed
// signals.
AtkObject* childAt(AtkObject* object, gint i) {
    const AccessTree& tree = accessTree();
    AtkObject* child = nullptr;
    const size_t controls = tree.controlObjects.size();
    if (i < 0) return nullptr;
    const size_t n = size_t(i);
    if (kindOf(object) == NodeKind::Application && n == 0) child = tree.frame;
    if (kindOf(object) == NodeKind::Document && n < pageCount()) child = tree.pageObjects[n];
    if (kindOf(object) == NodeKind::Frame)
        child = n == 0              ? tree.document
                : n <= controls     ? tree.controlObjects[n - 1]
                : n == controls + 1 ? tree.status
                                    : nullptr;
    return child ? ATK_OBJECT(g_object_ref(child)) : nullptr;
}

// With 4 page elements, element 5 (the second control) gives 5 - 4 + 1 = 2, the frame's child
// after the document and the first control; a page element's index in the document is its own
// element index.
gint indexInParent(AtkObject* object) {
    const AccessTree& tree = accessTree();
    const int element = nodeOf(object)->element;
    switch (kindOf(object)) {
    case NodeKind::Application: return -1;
    case NodeKind::Frame:
    case NodeKind::Document: return 0;
    case NodeKind::Status: return gint(tree.controlObjects.size() + 1);
    case NodeKind::Element: break;
    }
    // Controls follow the page's elements in the view's list.
    return element < int(pageCount()) ? element : element - int(pageCount()) + 1;
}

// Starts from the base AtkObject's own states and adds ours. The status counts as showing only
// while it holds a message, which is what statusChanged signals. An element object whose element
// is gone gets enabled and nothing else, since it returns before the focusable state.
AtkStateSet* stateSetOf(AtkObject* object) {
    AtkStateSet* states =
        ATK_OBJECT_CLASS(g_type_class_peek(ATK_TYPE_OBJECT))->ref_state_set(object);
    const AccessElement* e = elementOf(object);
    const bool shown = kindOf(object) != NodeKind::Status || !accessTree().shown.status.empty();
    if (shown) {
        atk_state_set_add_state(states, ATK_STATE_VISIBLE);
        atk_state_set_add_state(states, ATK_STATE_SHOWING);
    }
    if (!e || e->enabled) {
        atk_state_set_add_state(states, ATK_STATE_ENABLED);
        atk_state_set_add_state(states, ATK_STATE_SENSITIVE);
    }
    const AccessTree& tree = accessTree();
    if (kindOf(object) == NodeKind::Document) {
        atk_state_set_add_state(states, ATK_STATE_FOCUSABLE);
        if (documentFocused()) atk_state_set_add_state(states, ATK_STATE_FOCUSED);
    }
    if (kindOf(object) == NodeKind::Frame && tree.shown.windowActive)
        atk_state_set_add_state(states, ATK_STATE_ACTIVE);
    if (!e) return states;
    atk_state_set_add_state(states, ATK_STATE_FOCUSABLE);
    if (e->focused) atk_state_set_add_state(states, ATK_STATE_FOCUSED);
    if (e->role == AccessRole::Field || e->role == AccessRole::AddressBar) {
        atk_state_set_add_state(states, ATK_STATE_EDITABLE);
        atk_state_set_add_state(states, ATK_STATE_SINGLE_LINE);
    }
    return states;
}

// Reading all flows from the window's text on to the same document once
// the window has moved on (platform/access_text_atk.cpp), while there is more
// of the page below or the window moved on to text not read yet.
AtkRelationSet* relationsOf(AtkObject* object) {
    // The document flows to itself: the screen reader keeps reading the same object after a
    // scroll. The set takes its own reference to the relation, so the local one is released.
    AtkRelationSet* relations = atk_relation_set_new();
    const AccessTree& tree = accessTree();
    if (kindOf(object) == NodeKind::Document && (!tree.shown.view.atEnd || tree.readOn)) {
        AtkObject* next[] = {object};
        AtkRelation* flows = atk_relation_new(next, 1, ATK_RELATION_FLOWS_TO);
        atk_relation_set_add(relations, flows);
        g_object_unref(flows);
    }
    return relations;
}

// ATK's caller frees this list and its strings with GLib, so both are allocated with GLib here.
AtkAttributeSet* attributesOf(AtkObject* object) {
    if (kindOf(object) != NodeKind::Status) return nullptr;
    // A message that appears is spoken without taking the focus.
    auto* live = static_cast<AtkAttribute*>(g_malloc(sizeof(AtkAttribute)));
    live->name = g_strdup("live");
    live->value = g_strdup("polite");
    return g_slist_prepend(nullptr, live);
}

// ---------------------------------------------------------------- AtkComponent

// Surface pixels as the window or the screen counts them, at the zoom.
void extentsOf(AtkComponent* component, gint* x, gint* y, gint* width, gint* height,
               AtkCoordType coords) {
    // A box's edges are inclusive, hence the +1. For example, left 2 and right 11 at zoom 2 with
    // the window at x 100 give a screen x of 2*2+100 = 104 and a width of 10*2 = 20. Window
    // coordinates drop the window's offset.
    AccessBox box;
    const AccessView& view = accessTree().shown.view;
    if (const AccessElement* e = elementOf(ATK_OBJECT(component)))
        box = {e->left, e->top, e->right, e->bottom};
    else if (kindOf(component) == NodeKind::Frame)
        box = {0, 0, surfaceWidth() - 1, surfaceHeight() - 1};
    else if (kindOf(component) == NodeKind::Document)
        box = view.pageWindow;
    else if (kindOf(component) == NodeKind::Status)
        box = view.messageBand;
    const int left = box.left, top = box.top, right = box.right, bottom = box.bottom;
    const WindowPlacement at = windowPlacement();
    const bool screen = coords == ATK_XY_SCREEN;
    *x = left * at.zoom + (screen ? at.x : 0);
    *y = top * at.zoom + (screen ? at.y : 0);
    *width = (right - left + 1) * at.zoom;
    *height = (bottom - top + 1) * at.zoom;
}

// Extents are the only part of AtkComponent served.
void componentInit(AtkComponentIface* iface) { iface->get_extents = extentsOf; }

// ---------------------------------------------------------------- AtkAction

gint actionCount(AtkAction* action) { return elementOf(ATK_OBJECT(action)) ? 1 : 0; }

// Each element has one action, "click", at index 0; other nodes have none.
const gchar* actionName(AtkAction* action, gint i) {
    return i == 0 && elementOf(ATK_OBJECT(action)) ? "click" : nullptr;
}

// The logic does it, as it does a click made there with the mouse.
gboolean doAction(AtkAction* action, gint i) {
    // TRUE means that the click was queued for the logic's thread, not that it has been done. An
    // element that left the view refuses.
    const AccessElement* e = elementOf(ATK_OBJECT(action));
    if (i != 0 || !e) return FALSE;
    queueClick(e->clickX, e->clickY);
    return TRUE;
}

// Every NuvaAccessible type gets these, but only element objects report an action.
void actionInit(AtkActionIface* iface) {
    iface->get_n_actions = actionCount;
    iface->get_name = actionName;
    iface->do_action = doAction;
}

// ---------------------------------------------------------------- AtkDocument

const gchar* documentLocale(AtkDocument*) { return "C"; }

// The document answers only its locale; the interface also gives it the load-complete signal that
// applyPublished emits when a page comes.
void documentInit(AtkDocumentIface* iface) { iface->get_document_locale = documentLocale; }

// ---------------------------------------------------------------- the types

G_DEFINE_TYPE_WITH_CODE(NuvaAccessible, nuva_accessible, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, componentInit)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, actionInit))

void nuva_accessible_init(NuvaAccessible*) {}

// Every subtype inherits these overrides, so a single set of callbacks switches on `kind` for all
// nodes.
void nuva_accessible_class_init(NuvaAccessibleClass* klass) {
    AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
    atk->get_role = roleOf;
    atk->get_name = nameOf;
    atk->get_description = descriptionOf;
    atk->get_n_children = childCount;
    atk->ref_child = childAt;
    atk->get_index_in_parent = indexInParent;
    atk->ref_state_set = stateSetOf;
    atk->get_attributes = attributesOf;
    atk->ref_relation_set = relationsOf;
}

// Text-holding nodes add ATK's text interface through accessTextInit, answering from textOf.
G_DEFINE_TYPE_WITH_CODE(NuvaTextual, nuva_textual, nuva_accessible_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_TEXT, accessTextInit))

void nuva_textual_init(NuvaTextual*) {}
void nuva_textual_class_init(NuvaTextualClass*) {}

// The frame is the window: it tells when it becomes active.
void windowInit(AtkWindowIface*) {}

// The window interface adds no methods here, but it defines the activate and deactivate signals
// that windowActivation emits on the frame.
G_DEFINE_TYPE_WITH_CODE(NuvaFrame, nuva_frame, nuva_accessible_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_WINDOW, windowInit))

void nuva_frame_init(NuvaFrame*) {}
void nuva_frame_class_init(NuvaFrameClass*) {}

// Deriving from the textual type lets the document serve the page's text as well.
G_DEFINE_TYPE_WITH_CODE(NuvaDocument, nuva_document, nuva_textual_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_DOCUMENT, documentInit))

void nuva_document_init(NuvaDocument*) {}
void nuva_document_class_init(NuvaDocumentClass*) {}

}  // namespace

// An element index outside the view leaves `e` null, so the object gets the plain type. Links,
// fields and address bars get text; Button and Submit do not. The caller owns the returned
// reference, which syncObjects later unrefs when the element leaves.
AtkObject* newAccessible(NodeKind kind, int element, AtkObject* parent) {
    const AccessElement* e = nullptr;
    const std::vector<AccessElement>& elements = accessTree().shown.view.elements;
    if (kind == NodeKind::Element && element >= 0 && size_t(element) < elements.size())
        e = &elements[size_t(element)];
    const bool textual = kind == NodeKind::Status ||
                         (e && e->role != AccessRole::Button && e->role != AccessRole::Submit);
    const GType type = kind == NodeKind::Document ? nuva_document_get_type()
                       : kind == NodeKind::Frame  ? nuva_frame_get_type()
                       : textual                  ? nuva_textual_get_type()
                                                  : nuva_accessible_get_type();
    AtkObject* object = ATK_OBJECT(g_object_new(type, nullptr));
    nodeOf(object)->kind = kind;
    nodeOf(object)->element = element;
    atk_object_initialize(object, nullptr);
    if (parent) atk_object_set_parent(object, parent);
    return object;
}

// Returns null for non-element nodes, for objects detached with -1, and for indexes beyond the
// current view. The pointer lasts only until the next view is applied.
const AccessElement* elementOf(AtkObject* object) {
    if (!object || kindOf(object) != NodeKind::Element) return nullptr;
    const std::vector<AccessElement>& elements = accessTree().shown.view.elements;
    const int i = nodeOf(object)->element;
    return i >= 0 && size_t(i) < elements.size() ? &elements[size_t(i)] : nullptr;
}

// The document has the focus only while the window is active and no element, page or control, has
// it.
bool documentFocused() {
    const AccessTree& tree = accessTree();
    if (!tree.shown.windowActive) return false;
    for (const AccessElement& e : tree.shown.view.elements)
        if (e.focused) return false;
    return true;
}

// Entries give what was typed; links and other elements give their name; the document gives the
// rows joined by newlines, without trailing empty rows.
const std::string& textOf(AtkObject* object) {
    const AccessTree& tree = accessTree();
    if (kindOf(object) == NodeKind::Document) return tree.text;
    if (kindOf(object) == NodeKind::Status) return tree.shown.status;
    const AccessElement* e = elementOf(object);
    if (!e) return kNoText;
    return e->role == AccessRole::Field || e->role == AccessRole::AddressBar ? e->text : e->name;
}

// syncObjects calls this to point a kept object at its element's new index, or at -1 for one that
// left, so that callbacks on a stale object find no element.
void setElementIndex(AtkObject* object, int element) { nodeOf(object)->element = element; }

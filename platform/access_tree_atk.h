// Shared by the two files of the ATK side: the tree of ATK objects
// (platform/access_objects_atk.cpp) and the bridge that keeps it in step with
// what the logic publishes (platform/access_atk.cpp). Everything here is used on
// the bridge's thread only.
#pragma once
#include <atk/atk.h>

#include <vector>

#include "platform/access_internal.h"

enum class NodeKind { Application, Frame, Document, Element, Status };

struct AccessTree {
    AccessPublished shown;  // what every object answers from
    std::string text;       // the document's text: the rows shown, one line each
    AtkObject* application = nullptr;
    AtkObject* frame = nullptr;              // child of the application
    AtkObject* document = nullptr;           // the frame's first child
    AtkObject* status = nullptr;             // the frame's last child
    std::vector<AtkObject*> pageObjects;     // the document's children
    std::vector<AtkObject*> controlObjects;  // the frame's, between the two
    AtkObject* focused = nullptr;  // the element told last to have the focus (a reference)
    int caret = 0;                 // the document's caret, in characters
    // A screen reader reading all had the window move on: the scroll row it
    // goes to (-1: none under way), and whether the text it shows next is
    // still to be read, also when it is the page's end.
    int scrollTarget = -1;
    bool readOn = false;
};
AccessTree& accessTree();

// A new object standing for `kind`; for an element, the one at `element`
// in the view's list. Owned by the caller (one reference).
AtkObject* newAccessible(NodeKind kind, int element, AtkObject* parent);
// The element an object stands for, null when it is not one or no longer
// in the view.
const AccessElement* elementOf(AtkObject* object);
// Whether the document holds the focus: the window is active and no element
// has the keyboard's focus, so a screen reader reads the page.
bool documentFocused();
// The text an object holds: the document's rows, an entry's text, a link's
// label, the status message.
const std::string& textOf(AtkObject* object);
// The text interface of the objects that hold text
// (platform/access_text_atk.cpp).
void accessTextInit(AtkTextIface* iface);
// Points an element's object at another place in the view's list; -1 when
// it left the tree, so that a screen reader still holding it finds nothing.
void setElementIndex(AtkObject* object, int element);

// ATK's util class as the bridge needs it (platform/access_util_atk.cpp).
void installUtil();
// Keys for the screen reader (platform/access_keys_atk.cpp): the util class's
// key listeners, and whether keys go through them (the bridge's loop runs).
void installKeyListeners(AtkUtilClass* util);
void openKeyRoute(bool open);

// The one record of the run: where the browser is, what the mouse did last,
// and the tables the renderer fills for the event loop to hit-test. Tables
// are indexed from 1; entry 0 exists but is never used.
#pragma once
#include <cstdint>
#include <string>

// Scoped, so that None cannot meet the macro of that name in X11's headers.
enum class LinkKind : int32_t { None = 0, Download = 1, Navigate = 2 };

struct LinkEntry {
    int32_t x = 0, row = 0, length = 0;
    LinkKind kind = LinkKind::None;
    std::string target;
    std::string label;  // its first kLabelKept characters: what the reader knows it by
};
constexpr size_t kLabelKept = 80;

// A form's and a field's row 0 says both "not drawn by the last pass" and
// "drawn on the first window row"; `shown` tells the two apart, so that a
// form on the page's first row can be used from the keyboard.
struct FormEntry {
    int32_t x = 0, row = 0;
    std::string action, suffix;
    bool shown = false;
};

struct FieldEntry {
    int32_t x = 0, row = 0;
    std::string value, name;
    int32_t textColour = 0, fillColour = 0;
    bool shown = false;
};

struct IncludeSlot {
    std::string location;
};

// What the keyboard focus can be on: a page element, or one of the window's
// controls that Tab reaches (document/focus.h gives their order).
enum class FocusKind : int32_t {
    None = 0,
    Link,
    Download,
    Field,
    Submit,
    Back,
    Home,
    SetHome,
    AddressBar,
    Go
};
// The keyboard focus, kept by what it is on rather than by table index, so
// that it stays on its element while the page scrolls and the tables are
// filled again: its kind and, for a page element, its page row (scrollRow
// plus its window row) and layout cursor x. Kind None: no focus.
struct Focus {
    FocusKind kind = FocusKind::None;
    int32_t pageRow = 0, x = 0;
    // What the element is, for finding it again when its page is read anew
    // and it may have moved: a link's label and target, a field's form
    // action and name, a Submit's form action and suffix.
    std::string label, target;
};

constexpr int kLinkCount = 50;
constexpr int kFormCount = 4;
constexpr int kFieldsPerForm = 4;
constexpr int kIncludeCount = 4;

struct PageState {
    std::string location, addressText, homeLocation, previousLocation;
    int32_t scrollRow = 0;
    int32_t mouseX = 0, mouseY = 0, mouseButtons = 0;
    int32_t atEnd = 0;
    int32_t refreshAt = 0;
    std::string refreshTarget;
    int32_t pageTextColour = 0, pageFillColour = 0;
    Focus focus;

    LinkEntry links[kLinkCount + 1];
    FormEntry forms[kFormCount + 1];
    FieldEntry fields[kFormCount + 1][kFieldsPerForm + 1];
    IncludeSlot includes[kIncludeCount + 1];
};

extern PageState page;

void resetForNavigation();
// How many times resetForNavigation ran: each is a new page, also when it
// is the same location again.
uint32_t navigationCount();
void resetForPass();
// Back to the all-zero state of program start; for tests.
void clearPageState();

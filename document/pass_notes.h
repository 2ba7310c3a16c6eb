// What a rendering pass decides, told as it happens, for a tool that has to
// say what the browser made of each line of a page (the page checker) without
// keeping a second copy of the rules. The browser sets no watcher, and then a
// note costs the test of one pointer.
#pragma once
#include <cstdint>
#include <string_view>

struct PassLayout;

enum class PassNote {
    LineRead,  // part: the line about to be carried out as a record
    NoTag,     // part: the line, which has no effect: its first byte is no tag
    Number,    // part: a payload read as a number; number, use
    Link,      // part: label, target; entry: the link entry taken, 0 when all
               // are taken, -1 above the window (never registered)
    Field,     // part: name; form: the open form (0: none); entry: the field
               // entry taken (0: none free); rightEdge
    Form,      // part: the ignored left part, target: action; form: the form
               // that takes it (0: none free)
    Submit,    // part: suffix; form: the form it completes (0: none open);
               // rightEdge
    Include,   // part: location; entry: the cache slot, 0 when all are taken
    Refresh,   // part: seconds, target
    NewRow,    // just before each startOrStopDrawing (the pass's first, then
               // one after every move to a new row), which reads
               // page.scrollRow only after the watcher has returned;
               // part: the payload of a RecordLeft, leftTag: its tag
    CutShort,  // part: what of the record the full window left unplaced
};

enum NumberUse { kColourNumber = 1, kCharacterCodeNumber = 2 };

// One note; what each field holds for each note is said above, and a field
// a note does not name stays as given here.
struct PassEvent {
    PassNote note;
    const PassLayout& layout;
    std::string_view part = {};     // the part of the record the note is about
    std::string_view target = {};   // where the record leads
    int entry = 0;                  // the table entry the record took
    int form = 0;                   // the form a field or a Submit button belongs to
    int64_t rightEdge = 0;          // window x of the right edge of a field's box or a button
    double number = 0;              // the number a payload was read as
    NumberUse use = kColourNumber;  // what that number is for
    char leftTag = 0;               // the tag of a RecordLeft
};

// Who listens, and what it works on: `context` is the listener's own object,
// handed back with every note, so that a listener keeps no state of its own
// outside it.
struct PassWatcher {
    void (*notify)(const PassEvent& event, void* context) = nullptr;
    void* context = nullptr;
    explicit operator bool() const { return notify != nullptr; }
    void operator()(const PassEvent& event) const { notify(event, context); }
};

// An empty watcher (the browser's own setting) turns the notes off.
void setPassWatcher(PassWatcher watcher);

// For the renderer: `if (passWatcher) passWatcher({...});` builds nothing
// unless someone listens.
extern PassWatcher passWatcher;

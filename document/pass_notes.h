// What a rendering pass decides, told as it happens, for a tool that has to
// say what the browser made of each line of a page (the page checker) without
// keeping a second copy of the rules. The browser sets no watcher, and then a
// note costs the test of one pointer.
#pragma once
#include <string_view>

struct PassLayout;

enum class PassNote {
    LineRead,  // text: the line about to be carried out as a record
    NoTag,     // the line has no effect: its first byte is not a tag
    Number,    // text: a payload read as a number; value: the number;
               // index: what it is for (NumberUse)
    Link,      // text: label, detail: target; index: the link entry taken,
               // 0 when all are taken, -1 above the window (never registered)
    Field,     // text: name; index: the open form (0: none), index2: the field
               // entry taken (0: none free); value: right edge of the box
    Form,      // text: the ignored left part, detail: action; index: the form
               // that takes it (0: none free)
    Submit,    // text: suffix; index: the form it completes (0: none open);
               // value: right edge of the button
    Include,   // text: location; index: cache slot, 0 when all four are taken
    Refresh,   // text: seconds, detail: target
    NewRow,    // just before each startOrStopDrawing (the pass's first, then
               // one after every move to a new row), which reads
               // page.scrollRow only after the watcher has returned;
               // index: the tag of a RecordLeft, text: its payload
    CutShort,  // the window filled up with part of this record still unplaced
};

enum NumberUse { kColourNumber = 1, kCharacterCodeNumber = 2 };

struct PassEvent {
    PassNote note;
    const PassLayout& layout;
    std::string_view text, detail;
    double value;
    int index, index2;
};

using PassWatcher = void (*)(const PassEvent& event);

// nullptr (the browser's own setting) turns the notes off.
void setPassWatcher(PassWatcher watcher);

// For the renderer: `if (passWatcher) passWatcher({...});` builds nothing
// unless someone listens.
extern PassWatcher passWatcher;

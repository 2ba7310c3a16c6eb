// What each record of a page does to the layout, to the page state and to
// the window.
#include "document/records.h"

#include <string>

#include "base/numbers.h"
#include "base/strings.h"
#include "base/textfile.h"
#include "base/timer.h"
#include "document/drawing.h"
#include "document/fetch_files.h"
#include "document/geometry.h"
#include "document/page_state.h"
#include "document/pass_notes.h"
#include "document/renderer_internal.h"
#include "net/transfer.h"

namespace {

// Parses the payload, tells the watcher the unrounded value and what it is for, then returns it
// rounded to an int, whether or not the pass draws.
int32_t numberOf(const PassLayout& pass, std::string_view payload, NumberUse use) {
    const double value = parseNumber(std::string(payload));
    if (passWatcher) {
        PassEvent note{PassNote::Number, pass, payload};
        note.number = value;
        note.use = use;
        passWatcher(note);
    }
    return roundToInt(value);
}

// A colour payload; an empty one gives `fallback`.
int32_t colourOr(const PassLayout& pass, std::string_view payload, int32_t fallback) {
    // An empty payload gives the fallback without parsing, so no Number note is sent for it.
    return payload.empty() ? fallback : numberOf(pass, payload, kColourNumber);
}

// Split at the first ">": no ">" leaves the left part empty.
void splitPayload(std::string_view payload, std::string_view& left, std::string_view& right) {
    // Both parts are views into payload: "a>b>c" gives left "a" and right "b>c"; "abc" gives an
    // empty left and right "abc".
    const size_t at = payload.find('>');
    if (at == std::string_view::npos) {
        left = {};
        right = payload;
    } else {
        left = payload.substr(0, at);
        right = payload.substr(at + 1);
    }
}

// The form that fields join and submit buttons complete; 0 when none.
int openForm() {
    // A form counts as open while its x is 0, and submitRecord writes the cursor's x there;
    // entries run from 1, so 0 can mean none.
    for (int f = 1; f <= kFormCount; ++f) {
        if (page.forms[f].x == 0) return f;
    }
    return 0;
}

// Finds a slot already holding this location, else claims the first empty one, then lays out the
// slot's file; with every slot held by other locations, the location itself is laid out.
void includeRecord(PassLayout& pass, std::string_view payload) {
    const std::string location(payload);
    int slot = 0;
    // An empty location matches the first free slot: shown, never fetched.
    for (int n = 1; n <= kIncludeCount && slot == 0; ++n) {
        if (page.includes[n].location == location) slot = n;
    }
    for (int n = 1; n <= kIncludeCount && slot == 0; ++n) {
        if (page.includes[n].location.empty()) {
            runDownloader(fetchFile(n), location, TransferKind::Page);
            page.includes[n].location = location;
            slot = n;
        }
    }
    if (passWatcher) passWatcher({PassNote::Include, pass, payload, {}, slot});
    // A fragment that cannot be had leaves its location to be shown.
    std::string text = location;
    if (slot != 0) {
        FileHandle h;
        openFile(h, fetchFile(slot), FileMode::Input);
        // Only one line of the fragment file is read, and it goes through layoutText, not
        // carryOutRecord, so a tag byte in it is placed as text.
        readLine(h, text);
        closeFile(h);
    }
    layoutText(pass, text);
}

// Each break but the last passes on the bytes after the current one, so a pass taken up there
// makes as many breaks as are still due: for "ab" the lefts are '|' "b", '|' "" and kRecordDone. A
// full window ends the loop early.
void lineBreakRecord(PassLayout& pass, std::string_view payload) {
    // A line break record makes one more break than its payload has bytes.
    for (size_t i = 0; i <= payload.size() && !pass.stopped; ++i)
        lineBreak(pass, i < payload.size() ? RecordLeft{'|', payload.substr(i + 1)}
                                           : RecordLeft{kRecordDone, {}});
}

// A rule takes a row of its own: it breaks first, draws kWrapWidth copies of the code ('=' when
// empty) across the row, then moves on without filling.
void ruleRecord(PassLayout& pass, std::string_view payload) {
    lineBreak(pass);
    if (pass.stopped) {
        if (passWatcher) passWatcher({PassNote::CutShort, pass, payload});
        return;
    }
    if (pass.drawing) {
        // The code is parsed only while drawing, so a rule above the window sends no Number note.
        const int32_t code = payload.empty() ? '=' : numberOf(pass, payload, kCharacterCodeNumber);
        fillBox(restOfRow(0, pass.row), pass.fillColour);
        drawOnRow(repeatChar(kWrapWidth, code), pass.textColour, 0, pass.row);
    }
    nextRow(pass, {kRecordDone, {}});
}

// Takes the first entry of the open form whose name is empty, so a field with an empty name leaves
// its entry free for the next. The box is drawn even without an entry, and its right edge goes in
// the note either way.
void fieldRecord(PassLayout& pass, std::string_view payload) {
    const int f = openForm();
    int k = 0;
    for (int j = 1; f != 0 && j <= kFieldsPerForm && k == 0; ++j) {
        if (page.fields[f][j].name.empty()) k = j;
    }
    if (k != 0) {
        FieldEntry& field = page.fields[f][k];
        field.x = pass.cursorX;
        field.name = std::string(payload);
        field.textColour = pass.textColour;
        field.fillColour = pass.fillColour;
        if (pass.drawing) field.row = pass.row, field.shown = true;
    }
    const IntRect box = fieldBox(pass.cursorX, pass.row);
    if (pass.drawing) {
        fillBox(box, pass.fillColour);
        outlineBox(box, pass.textColour);
        if (k != 0) {
            const std::string shown = rightChars(page.fields[f][k].value, kFieldChars);
            drawOnRow(shown, pass.textColour, pass.cursorX, pass.row);
        }
    }
    if (passWatcher) passWatcher({PassNote::Field, pass, payload, {}, k, f, box.right});
    advance(pass, kFieldWidth);
}

// Gives the part after the first ">" to the first form with an empty action; the left part is only
// reported. Claiming a form here and completing it in submitRecord use different members.
void formRecord(const PassLayout& pass, std::string_view payload) {
    std::string_view left, right;
    splitPayload(payload, left, right);
    int taken = 0;
    for (int f = 1; f <= kFormCount && taken == 0; ++f) {
        if (page.forms[f].action.empty()) {
            page.forms[f].action = std::string(right);
            taken = f;
        }
    }
    if (passWatcher) passWatcher({PassNote::Form, pass, left, right, 0, taken});
}

// Completes the open form at the cursor with the payload as suffix; with no open form the button
// is still drawn and advanced over, and the note carries form 0.
void submitRecord(PassLayout& pass, std::string_view payload) {
    const int f = openForm();
    if (f != 0) {
        page.forms[f].x = pass.cursorX;
        page.forms[f].suffix = std::string(payload);
        if (pass.drawing) page.forms[f].row = pass.row, page.forms[f].shown = true;
    }
    const IntRect box = elementBox(pass.cursorX, pass.row, kSubmitWidth);
    if (pass.drawing) {
        fillBox(box, pass.fillColour);
        drawOnRow("Submit", pass.textColour, pass.cursorX, pass.row);
        fillBox(underline(box), pass.textColour);
    }
    if (passWatcher) passWatcher({PassNote::Submit, pass, payload, {}, 0, f, box.right});
    advance(pass, kSubmitWidth);
}

// The character code is parsed only while drawing; the cursor moves one cell either way.
void characterRecord(PassLayout& pass, std::string_view payload) {
    if (pass.drawing) {
        fillBox(elementBox(pass.cursorX, pass.row, kCellWidth), pass.fillColour);
        const int32_t code = numberOf(pass, payload, kCharacterCodeNumber);
        drawOnRow(charText(code), pass.textColour, pass.cursorX, pass.row);
    }
    advance(pass, kCellWidth);
}

// A label never wraps: when it does not fit in the rest of the row the pass breaks first and
// places it whole, so a label wider than a row still sits on one row. Entries are taken only
// inside the window.
void linkRecord(PassLayout& pass, std::string_view payload, LinkKind kind) {
    std::string_view label, target;
    splitPayload(payload, label, target);
    const int64_t width = kCellWidth * int64_t(label.size());
    if (pass.cursorX + width > kLineLimit) {
        lineBreak(pass);
        if (pass.stopped) {
            if (passWatcher) passWatcher({PassNote::CutShort, pass, label, target});
            return;
        }
    }
    int entry = -1;  // above the window a link is never registered
    if (pass.drawing) {
        const IntRect box = elementBox(pass.cursorX, pass.row, width);
        fillBox(box, pass.fillColour);
        drawOnRow(label, pass.textColour, pass.cursorX, pass.row);
        drawHorizontalLine(underline(box), pass.textColour);
        entry = 0;
        for (int i = 1; i <= kLinkCount; ++i) {
            LinkEntry& link = page.links[i];
            if (link.kind != LinkKind::None) continue;
            link.x = pass.cursorX;
            link.row = pass.row;
            link.length = int32_t(label.size());
            link.target = std::string(target);
            // The full length is kept for the link's extent, while the stored label is cut to
            // kLabelKept bytes.
            link.label = std::string(label.substr(0, kLabelKept));
            link.kind = kind;
            entry = i;
            break;
        }
    }
    if (passWatcher) passWatcher({PassNote::Link, pass, label, target, entry});
    advance(pass, width);
}

// The refresh time is the timer's whole seconds plus the parsed delay, rounded; a later refresh
// record overwrites it. Without ">" the delay is empty and the whole payload is the target.
void refreshRecord(const PassLayout& pass, std::string_view payload) {
    std::string_view seconds, target;
    splitPayload(payload, seconds, target);
    if (passWatcher) passWatcher({PassNote::Refresh, pass, seconds, target});
    page.refreshAt = roundToInt(floorToInt(timerSeconds()) + parseNumber(std::string(seconds)));
    page.refreshTarget = std::string(target);
}

}  // namespace

// The first byte picks the record and the rest is its payload; an empty line does nothing and
// sends no NoTag note. 'F' and 'B' set the page colours that later colourless '#' and ':' records
// fall back to, without changing the pass's current colours.
void carryOutRecord(PassLayout& pass, std::string_view line) {
    if (line.empty()) return;
    const std::string_view payload = line.substr(1);
    switch (line[0]) {
    case '$': layoutText(pass, payload); break;
    case '"': includeRecord(pass, payload); break;
    case '|': lineBreakRecord(pass, payload); break;
    case '#': pass.textColour = colourOr(pass, payload, page.pageTextColour); break;
    case 'F': page.pageTextColour = colourOr(pass, payload, 7); break;
    case 'B': page.pageFillColour = colourOr(pass, payload, 0); break;
    case ':': pass.fillColour = colourOr(pass, payload, page.pageFillColour); break;
    case '=': ruleRecord(pass, payload); break;
    case '?': fieldRecord(pass, payload); break;
    case '[': formRecord(pass, payload); break;
    case ']': submitRecord(pass, payload); break;
    case 'c': characterRecord(pass, payload); break;
    case '^': linkRecord(pass, payload, LinkKind::Download); break;
    case '_': linkRecord(pass, payload, LinkKind::Navigate); break;
    case '~': refreshRecord(pass, payload); break;
    default:  // not a tag: no effect at all
        if (passWatcher) passWatcher({PassNote::NoTag, pass, line});
        break;
    }
}

// kWholeRecord and kRecordDone do nothing here; renderPageFrom carries a whole record out again
// itself.
void carryOutRest(PassLayout& pass, const RecordLeft& left) {
    if (left.tag == '$') layoutText(pass, left.payload);
    if (left.tag == '|') lineBreakRecord(pass, left.payload);
}

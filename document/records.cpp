// What each record of a page does to the layout, to the page state and to
// the window.
#include <string>
#include "base/numbers.h"
#include "base/strings.h"
#include "base/textfile.h"
#include "base/timer.h"
#include "document/layout.h"
#include "document/page_state.h"
#include "document/pass_notes.h"
#include "net/downloader.h"

namespace {

int32_t numberOf(const Layout& L, std::string_view payload, NumberUse use) {
    const double value = parseNumber(std::string(payload));
    if (passWatcher) passWatcher({PassNote::Number, L, payload, {}, value, use, 0});
    return roundToInt(value);
}

// Split at the first ">": no ">" leaves the left part empty.
void splitPayload(std::string_view payload, std::string_view& left, std::string_view& right) {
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
    for (int f = 1; f <= kFormCount; ++f) {
        if (page.forms[f].x == 0) return f;
    }
    return 0;
}

std::string fragmentFile(int slot) {
    return "SYS/VEKT0" + decimalText(slot) + ".VEK";
}

void includeRecord(Layout& L, std::string_view payload) {
    const std::string location(payload);
    int slot = 0;
    // An empty location matches the first free slot: shown, never fetched.
    for (int n = 1; n <= kIncludeCount && slot == 0; ++n) {
        if (page.includes[n].location == location) slot = n;
    }
    for (int n = 1; n <= kIncludeCount && slot == 0; ++n) {
        if (page.includes[n].location.empty()) {
            runDownloader(fragmentFile(n), location, TransferKind::Page);
            page.includes[n].location = location;
            slot = n;
        }
    }
    if (passWatcher) passWatcher({PassNote::Include, L, payload, {}, 0, slot, 0});
    // A fragment that cannot be had leaves its location to be shown.
    std::string text = location;
    if (slot != 0) {
        FileHandle h;
        openFile(h, fragmentFile(slot), FileMode::Input);
        readLine(h, text);
        closeFile(h);
    }
    layoutText(L, text);
}

void lineBreakRecord(Layout& L, std::string_view payload) {
    for (size_t i = 0; i <= payload.size() && !L.stopped; ++i) lineBreak(L);
}

void ruleRecord(Layout& L, std::string_view payload) {
    lineBreak(L);
    if (L.stopped) {
        if (passWatcher) passWatcher({PassNote::CutShort, L, payload, {}, 0, 0, 0});
        return;
    }
    if (L.drawing) {
        const int32_t code = payload.empty() ? '=' : numberOf(L, payload, kCharacterCodeNumber);
        fillBox(restOfRow(0, L.row), L.fillColour);
        drawOnRow(repeatChar(kWrapWidth, code), L.textColour, 0, L.row);
    }
    nextRow(L);
}

void fieldRecord(Layout& L, std::string_view payload) {
    const int f = openForm();
    int k = 0;
    for (int j = 1; f != 0 && j <= kFieldsPerForm && k == 0; ++j) {
        if (page.fields[f][j].name.empty()) k = j;
    }
    if (k != 0) {
        FieldEntry& field = page.fields[f][k];
        field.x = L.cursorX;
        field.name = std::string(payload);
        field.textColour = L.textColour;
        field.fillColour = L.fillColour;
        if (L.drawing) field.row = L.row;
    }
    const IntRect box = fieldBox(L.cursorX, L.row);
    if (L.drawing) {
        fillBox(box, L.fillColour);
        outlineBox(box, L.textColour);
        if (k != 0) drawOnRow(rightChars(page.fields[f][k].value, 8), L.textColour, L.cursorX, L.row);
    }
    if (passWatcher) passWatcher({PassNote::Field, L, payload, {}, double(box.right), f, k});
    advance(L, kFieldWidth);
}

void formRecord(const Layout& L, std::string_view payload) {
    std::string_view left, right;
    splitPayload(payload, left, right);
    int taken = 0;
    for (int f = 1; f <= kFormCount && taken == 0; ++f) {
        if (page.forms[f].action.empty()) {
            page.forms[f].action = std::string(right);
            taken = f;
        }
    }
    if (passWatcher) passWatcher({PassNote::Form, L, left, right, 0, taken, 0});
}

void submitRecord(Layout& L, std::string_view payload) {
    const int f = openForm();
    if (f != 0) {
        page.forms[f].x = L.cursorX;
        page.forms[f].suffix = std::string(payload);
        if (L.drawing) page.forms[f].row = L.row;
    }
    const IntRect box = elementBox(L.cursorX, L.row, kSubmitWidth);
    if (L.drawing) {
        fillBox(box, L.fillColour);
        drawOnRow("Submit", L.textColour, L.cursorX, L.row);
        fillBox(underline(box), L.textColour);
    }
    if (passWatcher) passWatcher({PassNote::Submit, L, payload, {}, double(box.right), f, 0});
    advance(L, kSubmitWidth);
}

void characterRecord(Layout& L, std::string_view payload) {
    if (L.drawing) {
        fillBox(elementBox(L.cursorX, L.row, kCellWidth), L.fillColour);
        drawOnRow(charText(numberOf(L, payload, kCharacterCodeNumber)), L.textColour, L.cursorX, L.row);
    }
    advance(L, kCellWidth);
}

void linkRecord(Layout& L, std::string_view payload, LinkKind kind) {
    std::string_view label, target;
    splitPayload(payload, label, target);
    const int64_t width = kCellWidth * int64_t(label.size());
    if (L.cursorX + width > kLineLimit) {
        lineBreak(L);
        if (L.stopped) {
            if (passWatcher) passWatcher({PassNote::CutShort, L, label, target, 0, 0, 0});
            return;
        }
    }
    int entry = -1;  // above the window a link is never registered
    if (L.drawing) {
        const IntRect box = elementBox(L.cursorX, L.row, width);
        fillBox(box, L.fillColour);
        drawOnRow(label, L.textColour, L.cursorX, L.row);
        drawHorizontalLine(underline(box), L.textColour);
        entry = 0;
        for (int i = 1; i <= kLinkCount; ++i) {
            LinkEntry& link = page.links[i];
            if (link.kind != None) continue;
            link.x = L.cursorX;
            link.row = L.row;
            link.length = int32_t(label.size());
            link.target = std::string(target);
            link.kind = kind;
            entry = i;
            break;
        }
    }
    if (passWatcher) passWatcher({PassNote::Link, L, label, target, 0, entry, 0});
    advance(L, width);
}

void refreshRecord(const Layout& L, std::string_view payload) {
    std::string_view seconds, target;
    splitPayload(payload, seconds, target);
    if (passWatcher) passWatcher({PassNote::Refresh, L, seconds, target, 0, 0, 0});
    page.refreshAt = roundToInt(floorToInt(timerSeconds()) + parseNumber(std::string(seconds)));
    page.refreshTarget = std::string(target);
}

}  // namespace

void carryOutRecord(Layout& L, std::string_view line) {
    if (line.empty()) return;
    const std::string_view payload = line.substr(1);
    switch (line[0]) {
    case '$': layoutText(L, payload); break;
    case '"': includeRecord(L, payload); break;
    case '|': lineBreakRecord(L, payload); break;
    case '#': L.textColour = payload.empty() ? page.pageTextColour : numberOf(L, payload, kColourNumber); break;
    case 'F': page.pageTextColour = payload.empty() ? 7 : numberOf(L, payload, kColourNumber); break;
    case 'B': page.pageFillColour = payload.empty() ? 0 : numberOf(L, payload, kColourNumber); break;
    case ':': L.fillColour = payload.empty() ? page.pageFillColour : numberOf(L, payload, kColourNumber); break;
    case '=': ruleRecord(L, payload); break;
    case '?': fieldRecord(L, payload); break;
    case '[': formRecord(L, payload); break;
    case ']': submitRecord(L, payload); break;
    case 'c': characterRecord(L, payload); break;
    case '^': linkRecord(L, payload, Download); break;
    case '_': linkRecord(L, payload, Navigate); break;
    case '~': refreshRecord(L, payload); break;
    default:  // not a tag: no effect at all
        if (passWatcher) passWatcher({PassNote::NoTag, L, line, {}, 0, 0, 0});
        break;
    }
}

#include "actions/editbox.h"

#include <algorithm>
#include <cctype>

#include "actions/mouse.h"
#include "base/strings.h"
#include "document/drawing.h"
#include "document/geometry.h"
#include "document/page_state.h"
#include "gfx/cp437.h"
#include "gfx/font.h"
#include "gfx/keys.h"
#include "gfx/surface.h"
#include "platform/access.h"

namespace {
constexpr int32_t kMiddleButton = 4;
// Only a key or the mouse can end or change the box, and either wakes it.
constexpr int kUntilInput = -1;

// The most characters the box holds, typed or pasted: a location far
// longer than any server takes, and still one argument wget can be given.
constexpr size_t kMostCharacters = 65536;

struct EditBox {
    IntRect frame;  // the interior, where clicks land and text shows, lies inside
    int width;      // characters shown, the text's end
    int32_t fillColour, textColour;
};

// A marked text is drawn as selected, in the box's two colours swapped.
void show(const EditBox& box, const std::string& text, bool marked = false) {
    fillBox(inset(box.frame, 1), marked ? box.textColour : box.fillColour);
    drawTextEnd(box.frame, text, box.width, marked ? box.fillColour : box.textColour);
}

bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// Ctrl+Backspace: what ends the text that is no word (spaces, "/", ".")
// and then the word before it, so that one press takes a location back by
// one part.
void dropLastWord(std::string& text) {
    while (!text.empty() && !isWordChar(text.back())) text.pop_back();
    while (!text.empty() && isWordChar(text.back())) text.pop_back();
}

bool insideInterior(const EditBox& box) {
    return strictlyInside(box.frame, page.mouseX, page.mouseY);
}

// Where a piece of pasted text may end: before a byte that starts a
// character and is no control character, so that each piece reads as it
// would within the whole text.
bool startsACharacter(unsigned char c) { return c >= 32 && c != 127 && (c & 0xC0) != 0x80; }

// What pasting `utf8` types, up to `room` characters: its first line, each
// character as typing it would give, and of that only what typing can put
// in the box. A control character types nothing (Tab is a key of its own,
// which the box ignores). Read in pieces only as far as the room goes, so
// that a huge clipboard costs no more than the box holds.
std::string pastedKeys(const std::string& utf8, size_t room) {
    const size_t lineEnd = std::min(utf8.find_first_of("\r\n"), utf8.size());
    std::string keys;
    for (size_t at = 0; at < lineEnd && keys.size() < room;) {
        // No character takes more than 4 bytes.
        const size_t most = std::min(lineEnd, at + 4 * (room - keys.size()));
        size_t end = most;
        while (end > at + 1 && end < lineEnd && !startsACharacter(utf8[end])) --end;
        if (end < lineEnd && !startsACharacter(utf8[end])) end = most;
        std::string line;
        for (size_t i = at; i < end; ++i)
            if (static_cast<unsigned char>(utf8[i]) >= 32 && utf8[i] != 127) line += utf8[i];
        for (const char c : cp437FromUtf8(line))
            if (c >= 32 && c <= 126) keys += c;
        at = end;
    }
    keys.resize(std::min(keys.size(), room));
    return keys;
}

// Appends what pasting the selection types, as far as the box has room,
// as typing the same characters would; true when that changed the text.
bool paste(std::string& edited, Selection which) {
    const size_t room = kMostCharacters - std::min(edited.size(), kMostCharacters);
    const std::string keys = pastedKeys(clipboardText(which), room);
    edited += keys;
    return !keys.empty();
}
}  // namespace

EditResult editBox(int x1, int y, int x2, const std::string& text, int32_t fillColour,
                   int32_t textColour, bool marked) {
    const EditBox box{{x1, y, x2, y + kEntryBoxHeight},
                      (x2 - x1) / kCellWidth,
                      fillColour,
                      textColour};
    std::string edited = text, told = text;
    show(box, edited, marked);
    bool middleWasDown = false;
    EditEnd end = EditEnd::Click;
    for (;;) {
        const std::string key = readKey();
        if (key == kShiftTabKey) {
            end = EditEnd::ShiftTab;
            break;
        }
        if (!key.empty()) {
            // Ctrl+H removes a character in a box, as it always has.
            const char code = key == kCtrlHKey ? kBackspaceByte : key[0];
            if (code == kEnterByte || code == kTabByte) {
                end = code == kEnterByte ? EditEnd::Enter : EditEnd::Tab;
                break;
            }
            // Typing over a marked text replaces it, and every key that
            // removes text removes all of it.
            const bool removes =
                code == kBackspaceByte || code == kCtrlBackspaceByte || code == kCtrlU;
            const bool types = (code >= 32 && code <= 126) || code == kCtrlV;
            if (marked && (removes || types)) {
                edited.clear();
                marked = false;
                show(box, edited);
                if (removes) continue;
            }
            if (code == kBackspaceByte && !edited.empty()) {
                edited.pop_back();
                show(box, edited);
            } else if (code == kCtrlBackspaceByte && !edited.empty()) {
                dropLastWord(edited);
                show(box, edited);
            } else if (code == kCtrlU && !edited.empty()) {
                edited.clear();
                show(box, edited);
            } else if (code >= 32 && code <= 126 && edited.size() < kMostCharacters) {
                edited += key;
                show(box, edited);
            } else if (code == kCtrlV) {
                if (paste(edited, Selection::Clipboard)) show(box, edited);
            } else if (code == kCtrlC) {
                setClipboardText(utf8FromCp437(edited));
            }
        }
        pollMouseState();
        if (page.mouseButtons == 1 && !insideInterior(box)) break;
        const bool middleDown = page.mouseButtons > 0 && (page.mouseButtons & kMiddleButton);
        if (middleDown && !middleWasDown && insideInterior(box)) {
            std::string pasted = marked ? std::string() : edited;
            if (paste(pasted, Selection::Primary)) {
                edited = pasted;
                marked = false;
                show(box, edited);
            }
        }
        middleWasDown = middleDown;
        // A screen reader follows the typing as it happens.
        if (edited != told) publishEditedText(utf8FromCp437(told = edited));
        if (key.empty()) waitForInput(kUntilInput);
    }
    // A text still marked is kept, and no longer drawn as selected.
    if (marked) show(box, edited);
    // Escape pressed while typing is no stop: the click that ends the edit
    // may still fetch in the same pass.
    clearStopRequest();
    return {edited, end};
}

std::string editField(int x1, int y, int x2, const std::string& text, int32_t fillColour,
                      int32_t textColour) {
    return editBox(x1, y, x2, text, fillColour, textColour, false).text;
}

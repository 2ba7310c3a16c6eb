#include "actions/editbox.h"

#include <cctype>

#include "base/strings.h"
#include "document/geometry.h"
#include "document/page_state.h"
#include "gfx/cp437.h"
#include "gfx/font.h"
#include "gfx/keys.h"
#include "gfx/surface.h"

namespace {
constexpr int32_t kMiddleButton = 4;
// Only a key or the mouse can end or change the box, and either wakes it.
constexpr int kUntilInput = -1;

// The box's height from its top edge to its bottom edge, in pixels.
constexpr int kBoxHeight = 9;

struct EditBox {
    IntRect frame;  // the interior, where clicks land and text shows, lies inside
    int width;      // characters shown, the text's end
    int32_t fillColour, textColour;
};

// A marked text is drawn as selected, in the box's two colours swapped.
void show(const EditBox& box, const std::string& text, bool marked = false) {
    const IntRect interior = inset(box.frame, 1);
    fillBox(interior, marked ? box.textColour : box.fillColour);
    drawText(rightChars(text, box.width), marked ? box.fillColour : box.textColour,
             int(interior.left + 1), int(interior.top), 1);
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

// What pasting `utf8` types: its first line, each character as typing it
// would give, and of that only what typing can put in the box. A control
// character types nothing (Tab is a key of its own, which the box ignores).
std::string pastedKeys(const std::string& utf8) {
    std::string line;
    for (const char c : utf8.substr(0, utf8.find_first_of("\r\n")))
        if (static_cast<unsigned char>(c) >= 32 && c != 127) line += c;
    std::string keys;
    for (const char c : cp437FromUtf8(line))
        if (c >= 32 && c <= 126) keys += c;
    return keys;
}

// Appends what pasting the selection types; true when that changed the text.
bool paste(std::string& edited, Selection which) {
    const std::string keys = pastedKeys(clipboardText(which));
    edited += keys;
    return !keys.empty();
}
}  // namespace

EditResult editBox(int x1, int y, int x2, const std::string& text, int32_t fillColour,
                   int32_t textColour, bool marked) {
    const EditBox box{{x1, y, x2, y + kBoxHeight}, (x2 - x1) / kCellWidth, fillColour, textColour};
    std::string edited = text;
    show(box, edited, marked);
    bool middleWasDown = false;
    EditEnd end = EditEnd::Click;
    for (;;) {
        const std::string key = readKey();
        if (!key.empty()) {
            const char code = key[0];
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
            } else if (code >= 32 && code <= 126) {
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

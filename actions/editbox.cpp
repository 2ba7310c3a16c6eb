#include "actions/editbox.h"

#include "actions/mouse.h"
#include "base/strings.h"
#include "document/drawing.h"
#include "document/geometry.h"
#include "document/page_state.h"
#include "gfx/cp437.h"
#include "gfx/font.h"
#include "gfx/surface.h"

namespace {
constexpr int kEnter = 13;
constexpr int kBackspace = 8;
constexpr int kPaste = 22;  // Ctrl+V, or Shift+Insert
constexpr int kCopy = 3;    // Ctrl+C, or Ctrl+Insert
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

void show(const EditBox& box, const std::string& text) {
    const IntRect interior = inset(box.frame, 1);
    fillBox(interior, box.fillColour);
    drawText(rightChars(text, box.width), box.textColour, int(interior.left + 1), int(interior.top),
             1);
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

std::string editField(int x1, int y, int x2, const std::string& text, int32_t fillColour,
                      int32_t textColour) {
    const EditBox box{{x1, y, x2, y + kBoxHeight}, (x2 - x1) / kCellWidth, fillColour, textColour};
    std::string edited = text;
    show(box, edited);
    bool middleWasDown = false;
    for (;;) {
        const std::string key = readKey();
        if (!key.empty()) {
            const int code = charCode(key, 1);
            if (code == kEnter) break;
            if (code == kBackspace && !edited.empty()) {
                edited.pop_back();
                show(box, edited);
            } else if (code >= 32 && code <= 126) {
                edited += key;
                show(box, edited);
            } else if (code == kPaste) {
                if (paste(edited, Selection::Clipboard)) show(box, edited);
            } else if (code == kCopy) {
                setClipboardText(utf8FromCp437(edited));
            }
        }
        pollMouseState();
        if (page.mouseButtons == 1 && !insideInterior(box)) break;
        const bool middleDown = page.mouseButtons > 0 && (page.mouseButtons & kMiddleButton);
        if (middleDown && !middleWasDown && insideInterior(box) &&
            paste(edited, Selection::Primary))
            show(box, edited);
        middleWasDown = middleDown;
        if (key.empty()) waitForInput(kUntilInput);
    }
    // Escape pressed while typing is no stop: the click that ends the edit
    // may still fetch in the same pass.
    clearStopRequest();
    return edited;
}

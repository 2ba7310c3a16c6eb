/*
 * Runs a one-line text box over a form field: printable keys are appended, Backspace drops the
 * last character, and Enter or a mouse press outside the interior ends the edit and returns the
 * text. Each change refills the interior and redraws the text through rightChars at the box's
 * width.
 */
#include "gfx/editbox.h"

#include "base/strings.h"
#include "document/page_state.h"
#include "gfx/font.h"
#include "gfx/surface.h"

namespace {
constexpr int kEnter = 13;
constexpr int kBackspace = 8;
// Only a key or the mouse can end or change the box, and either wakes it.
constexpr int kUntilInput = -1;

struct EditBox {
    int x1, y, x2, width;
    int32_t fillColour, textColour;
};

void show(const EditBox& box, const std::string& text) {
    fillRectangle(box.x1 + 1, box.y + 1, box.x2 - 1, box.y + 8, box.fillColour);
    drawText(rightChars(text, box.width), box.textColour, box.x1 + 2, box.y + 1, 1);
}

bool insideInterior(const EditBox& box) {
    return box.x1 < page.mouseX && page.mouseX < box.x2 && box.y < page.mouseY &&
           page.mouseY < box.y + 9;
}
}  // namespace

std::string editField(int x1, int y, int x2, const std::string& text, int32_t fillColour,
                      int32_t textColour) {
    // The width is the number of 6-pixel glyph cells between the edges; for example, x1 10 and x2
    // 70 give 10.
    const EditBox box{x1, y, x2, (x2 - x1) / 6, fillColour, textColour};
    std::string edited = text;
    show(box, edited);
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
            }
        }
        pollMouseState();
        if (page.mouseButtons == 1 && !insideInterior(box)) break;
        // It sleeps only when no key was read, so keys already queued are all taken first.
        if (key.empty()) waitForInput(kUntilInput);
    }
    return edited;
}

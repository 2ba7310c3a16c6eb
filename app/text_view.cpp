#include "app/text_view.h"

#include <vector>

#include "actions/forms.h"
#include "app/shot_scroll.h"
#include "document/geometry.h"
#include "document/page_state.h"
#include "document/pass_layout.h"
#include "document/pass_notes.h"
#include "document/renderer.h"
#include "gfx/cp437.h"
#include "gfx/headless.h"

namespace {

// One element of the page drawn in the window, as a pass notes it.
struct Shown {
    PassNote note;
    int row, column;  // from 1, as the lines and columns of the text
    std::string text, detail;
    int index, index2;
    char tag;  // of the record: '_' a link, '^' a download link
};

std::vector<Shown> shown;
char recordTag = 0;

void noteShown(const PassEvent& e) {
    if (e.note == PassNote::LineRead) recordTag = e.text.empty() ? 0 : e.text[0];
    const bool element =
        e.note == PassNote::Link || e.note == PassNote::Field || e.note == PassNote::Submit;
    if (!element || !e.layout.drawing) return;
    shown.push_back({e.note, e.layout.row + 1, e.layout.cursorX / kCellWidth + 1,
                     std::string(e.text), std::string(e.detail), e.index, e.index2, recordTag});
}

// The elements on screen, from one more pass at the same row.
void collectShown() {
    shown.clear();
    drawOutOfSight([] {
        setPassWatcher(noteShown);
        renderPage();
        setPassWatcher(nullptr);
    });
}

std::string windowRow(int row) {
    std::string bytes;
    for (int column = 0; column < kWrapWidth; ++column) {
        const int code = surfaceGlyphAt(int(elementLeft(column * kCellWidth)), int(rowTop(row)));
        bytes += code > 0 ? char(code) : ' ';
    }
    bytes.erase(bytes.find_last_not_of(' ') + 1);
    return utf8FromCp437(bytes);
}

std::string place(const Shown& s) {
    return std::to_string(s.row) + ":" + std::to_string(s.column) + " ";
}

std::string quoted(const std::string& bytes) { return "\"" + utf8FromCp437(bytes) + "\""; }

std::string linkList(char tag, const char* heading) {
    std::string list;
    for (const Shown& s : shown) {
        if (s.note != PassNote::Link || s.tag != tag) continue;
        list += "  " + place(s) + quoted(s.text) + " -> " + quoted(s.detail);
        if (s.index == 0) list += " (not clickable: 50 links are on screen before it)";
        list += "\n";
    }
    return list.empty() ? "" : std::string(heading) + "\n" + list;
}

std::string formElement(const Shown& s) {
    if (s.note == PassNote::Submit) {
        const std::string sent =
            s.index == 0 ? "(in no form: does nothing)"
                         : "-> " + quoted(submissionLocation(s.index) + page.forms[s.index].suffix);
        return "    " + place(s) + "Submit " + sent + "\n";
    }
    std::string field = "    " + place(s) + "field " + quoted(s.text);
    if (s.index != 0 && s.index2 != 0)
        field += " = " + quoted(page.fields[s.index][s.index2].value);
    else if (s.index != 0)
        field += " (not sent: the form has 4 fields already)";
    return field + "\n";
}

std::string formList() {
    std::string list;
    for (int f = 0; f <= kFormCount; ++f) {
        std::string elements;
        for (const Shown& s : shown)
            if (s.note != PassNote::Link && s.index == f) elements += formElement(s);
        if (elements.empty()) continue;
        list += f == 0
                    ? "  in no form:\n"
                    : "  form " + std::to_string(f) + " -> " + quoted(page.forms[f].action) + "\n";
        list += elements;
    }
    return list.empty() ? "" : "forms:\n" + list;
}

}  // namespace

std::string pageTextView() {
    std::string text;
    for (int row = 0; row < kWindowRows; ++row) text += windowRow(row) + "\n";
    collectShown();
    const std::string lists =
        linkList('_', "links:") + linkList('^', "download links:") + formList();
    if (!lists.empty()) text += "\n" + lists;
    return text;
}

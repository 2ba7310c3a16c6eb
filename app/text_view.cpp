#include "app/text_view.h"

#include <algorithm>
#include <vector>

#include "actions/forms.h"
#include "app/shot_scroll.h"
#include "base/strings.h"
#include "document/geometry.h"
#include "document/page_state.h"
#include "document/pass_layout.h"
#include "document/pass_notes.h"
#include "document/renderer.h"
#include "gfx/cp437.h"
#include "platform/headless.h"

namespace {

// One element of the page drawn in the window, as a pass notes it.
struct Shown {
    PassNote note;
    int row, column;  // from 1, as the lines and columns of the text
    std::string part, target;
    int entry, form;
    char tag;  // of the record: '_' a link, '^' a download link
};

// What a pass has shown so far, and the tag of the record it is carrying out.
struct ShownSoFar {
    std::vector<Shown> shown;
    char recordTag = 0;
    int32_t rowOffset = 0;  // page rows above the window, for a whole page's text
};

void noteShown(const PassEvent& e, void* context) {
    ShownSoFar& so = *static_cast<ShownSoFar*>(context);
    if (e.note == PassNote::LineRead) so.recordTag = e.part.empty() ? 0 : e.part[0];
    const bool element =
        e.note == PassNote::Link || e.note == PassNote::Field || e.note == PassNote::Submit;
    if (!element || !e.layout.drawing) return;
    so.shown.push_back({e.note, so.rowOffset + e.layout.row + 1, e.layout.cursorX / kCellWidth + 1,
                        std::string(e.part), std::string(e.target), e.entry, e.form, so.recordTag});
}

// The elements on screen, from one more pass at the same row.
std::vector<Shown> collectShown(int32_t rowOffset) {
    ShownSoFar so;
    so.rowOffset = rowOffset;
    drawOutOfSight([&so] {
        setPassWatcher({noteShown, &so});
        renderPage();
        setPassWatcher({});
    });
    return std::move(so.shown);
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

// A target as the page writes it (it is never drawn): a file name or a
// location in UTF-8 stays readable, and a diff of the text shows the change
// an author made; only control characters and broken bytes are escaped.
std::string target(const std::string& bytes) { return "\"" + controlsEscaped(bytes) + "\""; }

std::string linkList(const std::vector<Shown>& shown, char tag, const char* heading) {
    std::string list;
    for (const Shown& s : shown) {
        if (s.note != PassNote::Link || s.tag != tag) continue;
        list += "  " + place(s) + quoted(s.part) + " -> " + target(s.target);
        if (s.entry == 0) list += " (not clickable: 50 links are on screen before it)";
        list += "\n";
    }
    return list.empty() ? "" : std::string(heading) + "\n" + list;
}

std::string formElement(const Shown& s) {
    if (s.note == PassNote::Submit) {
        const std::string sent =
            s.form == 0 ? "(in no form: does nothing)"
                        : "-> " + target(submissionLocation(s.form) + page.forms[s.form].suffix);
        return "    " + place(s) + "Submit " + sent + "\n";
    }
    std::string field = "    " + place(s) + "field " + quoted(s.part);
    if (s.form != 0 && s.entry != 0)
        field += " = " + quoted(page.fields[s.form][s.entry].value);
    else if (s.form != 0)
        field += " (not sent: the form has 4 fields already)";
    return field + "\n";
}

std::string formList(const std::vector<Shown>& shown) {
    std::string list;
    for (int f = 0; f <= kFormCount; ++f) {
        std::string elements;
        for (const Shown& s : shown)
            if (s.note != PassNote::Link && s.form == f) elements += formElement(s);
        if (elements.empty()) continue;
        list += f == 0
                    ? "  in no form:\n"
                    : "  form " + std::to_string(f) + " -> " + target(page.forms[f].action) + "\n";
        list += elements;
    }
    return list.empty() ? "" : "forms:\n" + list;
}

std::string listsText(const std::vector<Shown>& shown) {
    const std::string lists =
        linkList(shown, '_', "links:") + linkList(shown, '^', "download links:") + formList(shown);
    return lists.empty() ? "" : "\n" + lists;
}

}  // namespace

std::string pageTextView() {
    std::string text;
    for (int row = 0; row < kWindowRows; ++row) text += windowRow(row) + "\n";
    return text + listsText(collectShown(0));
}

std::string wholePageTextView() {
    std::vector<std::string> rows;
    std::vector<Shown> all;
    // Each window as the Down key draws it, from the top; a row seen in two
    // windows is the same row of the page.
    for (int32_t position = 0;; position += kScrollStep) {
        page.scrollRow = position;
        renderPage();
        rows.resize(size_t(position));
        for (int row = 0; row < kWindowRows; ++row) rows.push_back(windowRow(row));
        for (const Shown& s : collectShown(position)) {
            const bool seen = std::any_of(all.begin(), all.end(), [&](const Shown& a) {
                return a.row == s.row && a.column == s.column && a.note == s.note;
            });
            if (!seen) all.push_back(s);
        }
        if (page.atEnd == 1) break;
    }
    // Below the page's end the last window is cleared: no rows of the page.
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    std::string text;
    for (const std::string& row : rows) text += row + "\n";
    return text + listsText(all);
}

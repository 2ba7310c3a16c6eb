// The text interface: what a screen reader reads of the document, an
// entry, a link or the status, by character, word and line, in characters
// (not bytes) of the UTF-8 text the view holds.
#include <glib.h>

#include <algorithm>
#include <climits>
#include <string>

#include "gfx/keys.h"
#include "gfx/surface_internal.h"
#include "platform/access_tree_atk.h"

namespace {

// The window's 48 rows are three scroll steps of 16.
constexpr int kStepsPerWindow = 3;

struct Range {
    glong start, end;  // characters, end excluded
};

// The text as characters, for walking by offset.
std::u32string charactersOf(const std::string& s) {
    glong length = 0;
    gunichar* wide = g_utf8_to_ucs4_fast(s.c_str(), glong(s.size()), &length);
    std::u32string out(wide, wide + length);
    g_free(wide);
    return out;
}

glong lengthOf(const std::string& s) { return g_utf8_strlen(s.c_str(), glong(s.size())); }

gchar* slice(const std::string& s, glong start, glong end) {
    const glong length = lengthOf(s);
    if (end < 0 || end > length) end = length;
    start = std::clamp<glong>(start, 0, end);
    return g_utf8_substring(s.c_str(), start, end);
}

bool isSpace(char32_t c) { return g_unichar_isspace(c); }

// The line holding `offset`, with its line end.
Range lineAround(const std::u32string& s, glong offset) {
    const glong length = glong(s.size());
    Range r{std::clamp<glong>(offset, 0, length), 0};
    while (r.start > 0 && s[r.start - 1] != U'\n') --r.start;
    r.end = std::clamp<glong>(offset, 0, length);
    while (r.end < length && s[r.end] != U'\n') ++r.end;
    if (r.end < length) ++r.end;
    return r;
}

// The word holding `offset` with the spaces after it.
Range wordAround(const std::u32string& s, glong offset) {
    const glong length = glong(s.size());
    Range r{std::clamp<glong>(offset, 0, length), 0};
    while (r.start > 0 && !isSpace(s[r.start - 1])) --r.start;
    r.end = r.start;
    while (r.end < length && !isSpace(s[r.end])) ++r.end;
    while (r.end < length && isSpace(s[r.end])) ++r.end;
    return r;
}

Range rangeAt(const std::string& text, glong offset, AtkTextGranularity granularity) {
    const std::u32string s = charactersOf(text);
    switch (granularity) {
    case ATK_TEXT_GRANULARITY_CHAR: return {offset, std::min(offset + 1, glong(s.size()))};
    case ATK_TEXT_GRANULARITY_WORD: return wordAround(s, offset);
    case ATK_TEXT_GRANULARITY_LINE: return lineAround(s, offset);
    // Sentences and paragraphs: the window's text has lines alone.
    case ATK_TEXT_GRANULARITY_SENTENCE:
    case ATK_TEXT_GRANULARITY_PARAGRAPH: return lineAround(s, offset);
    }
    return {0, 0};
}

AtkTextGranularity granularityOf(AtkTextBoundary boundary) {
    switch (boundary) {
    case ATK_TEXT_BOUNDARY_CHAR: return ATK_TEXT_GRANULARITY_CHAR;
    case ATK_TEXT_BOUNDARY_WORD_START:
    case ATK_TEXT_BOUNDARY_WORD_END: return ATK_TEXT_GRANULARITY_WORD;
    case ATK_TEXT_BOUNDARY_SENTENCE_START:
    case ATK_TEXT_BOUNDARY_SENTENCE_END: return ATK_TEXT_GRANULARITY_SENTENCE;
    default: return ATK_TEXT_GRANULARITY_LINE;
    }
}

const std::string& textOfIface(AtkText* text) { return textOf(ATK_OBJECT(text)); }

enum class TextKind { Document, Other };
TextKind kindOfText(AtkText* text) {
    return ATK_IS_DOCUMENT(text) ? TextKind::Document : TextKind::Other;
}

gchar* getText(AtkText* text, gint start, gint end) { return slice(textOfIface(text), start, end); }

gint characterCount(AtkText* text) { return gint(lengthOf(textOfIface(text))); }

gunichar characterAt(AtkText* text, gint offset) {
    const std::u32string s = charactersOf(textOfIface(text));
    return offset >= 0 && size_t(offset) < s.size() ? s[size_t(offset)] : 0;
}

// An entry's caret stands at the end of what it holds: typing only appends.
// The document's is the reader's place in the window's text.
gint caretOffset(AtkText* text) {
    if (kindOfText(text) == TextKind::Document) return accessTree().caret;
    const AccessElement* e = elementOf(ATK_OBJECT(text));
    const bool entry = e && (e->role == AccessRole::Field || e->role == AccessRole::AddressBar);
    return entry ? gint(lengthOf(e->text)) : 0;
}

gboolean setCaret(AtkText* text, gint offset) {
    if (kindOfText(text) != TextKind::Document) return FALSE;
    AccessTree& tree = accessTree();
    // Not told back: the screen reader moved it, reading all, and reading
    // a line at each move would cut its reading short.
    tree.caret = std::clamp<int>(offset, 0, int(lengthOf(tree.text)));
    return TRUE;
}

gint selectionCount(AtkText*) { return 0; }

gchar* stringAt(AtkText* text, gint offset, AtkTextGranularity granularity, gint* start,
                gint* end) {
    const std::string& s = textOfIface(text);
    const Range r = rangeAt(s, offset, granularity);
    *start = gint(r.start);
    *end = gint(r.end);
    return slice(s, r.start, r.end);
}

gchar* textAt(AtkText* text, gint offset, AtkTextBoundary boundary, gint* start, gint* end) {
    return stringAt(text, offset, granularityOf(boundary), start, end);
}

// One run of attributes a line: a screen reader reads a text run by run,
// and a text without runs is one it passes over.
AtkAttributeSet* runAt(AtkText* text, gint offset, gint* start, gint* end) {
    const std::string& s = textOfIface(text);
    const std::u32string characters = charactersOf(s);
    const bool entry = kindOfText(text) != TextKind::Document;
    const Range r = entry ? Range{0, glong(characters.size())} : lineAround(characters, offset);
    *start = gint(r.start);
    *end = gint(r.end);
    return nullptr;
}

AtkAttributeSet* defaultAttributes(AtkText*) { return nullptr; }

// ---------------------------------------------------------------- where the text stands

// Where a text's first character stands, in surface pixels: the document's
// rows from the page window's corner, one cell a character; an element's
// text in its box; the status's in the message band.
void originOf(AtkText* text, int& left, int& top) {
    const AccessView& view = accessTree().shown.view;
    AccessBox box = kindOfText(text) == TextKind::Document ? view.pageWindow : view.messageBand;
    if (const AccessElement* e = elementOf(ATK_OBJECT(text)))
        box = {e->left, e->top, e->right, e->bottom};
    left = box.left;
    top = box.top;
}

// The line and column of a character.
void placeOf(const std::u32string& s, glong offset, int& line, int& column) {
    line = column = 0;
    for (glong i = 0; i < offset && i < glong(s.size()); ++i)
        if (s[size_t(i)] == U'\n')
            ++line, column = 0;
        else
            ++column;
}

// Surface pixels as the window or the screen counts them, at the zoom.
void toCoordinates(int& x, int& y, AtkCoordType coords) {
    const WindowPlacement at = windowPlacement();
    x = x * at.zoom + (coords == ATK_XY_SCREEN ? at.x : 0);
    y = y * at.zoom + (coords == ATK_XY_SCREEN ? at.y : 0);
}

void characterExtents(AtkText* text, gint offset, gint* x, gint* y, gint* width, gint* height,
                      AtkCoordType coords) {
    int left = 0, top = 0, line = 0, column = 0;
    originOf(text, left, top);
    placeOf(charactersOf(textOfIface(text)), offset, line, column);
    int px = left + column * kGlyphCellWidth, py = top + line * kGlyphCellHeight;
    toCoordinates(px, py, coords);
    *x = px;
    *y = py;
    *width = kGlyphCellWidth * windowPlacement().zoom;
    *height = kGlyphCellHeight * windowPlacement().zoom;
}

void rangeExtents(AtkText* text, gint start, gint end, AtkCoordType coords,
                  AtkTextRectangle* rectangle) {
    int left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
    for (gint i = start; i < std::max(end, start + 1); ++i) {
        gint x, y, width, height;
        characterExtents(text, i, &x, &y, &width, &height, coords);
        left = std::min(left, x), top = std::min(top, y);
        right = std::max(right, x + width), bottom = std::max(bottom, y + height);
    }
    *rectangle = {left, top, right - left, bottom - top};
}

gint offsetAtPoint(AtkText* text, gint x, gint y, AtkCoordType coords) {
    int left = 0, top = 0;
    originOf(text, left, top);
    toCoordinates(left, top, coords);
    const int zoom = windowPlacement().zoom;
    if (x < left || y < top) return -1;
    const int line = (y - top) / (kGlyphCellHeight * zoom),
              column = (x - left) / (kGlyphCellWidth * zoom);
    const std::u32string s = charactersOf(textOfIface(text));
    glong at = 0;
    for (int l = 0; l < line && at < glong(s.size()); ++at)
        if (s[size_t(at)] == U'\n') ++l;
    const Range r = lineAround(s, at);
    if (at >= glong(s.size()) && line > 0) return -1;
    const glong ends = r.end > r.start && s[size_t(r.end - 1)] == U'\n' ? r.end - 1 : r.end;
    return r.start + column < ends ? gint(r.start + column) : -1;
}

// A screen reader reading all asks to see each line as it reads it. When it
// comes to the window's last line, the window moves on by its height (three
// steps of Down, which the logic takes from the key queue as the reader's
// own), and the reading flows on to the text that shows next.
gboolean scrollTo(AtkText* text, gint, gint end, AtkScrollType) {
    if (kindOfText(text) != TextKind::Document) return FALSE;
    AccessTree& tree = accessTree();
    const std::u32string s = charactersOf(tree.text);
    const Range last = lineAround(s, glong(s.size()));
    // Reading has flowed on to the text the window moved to.
    if (tree.scrollTarget < 0) tree.readOn = false;
    if (tree.shown.view.atEnd || tree.scrollTarget >= 0 || end <= last.start) return TRUE;
    tree.scrollTarget = tree.shown.view.scrollRow + int(tree.shown.view.rows.size());
    for (int step = 0; step < kStepsPerWindow; ++step) queueKey(kDownKey);
    return TRUE;
}

}  // namespace

void accessTextInit(AtkTextIface* iface) {
    iface->get_text = getText;
    iface->get_character_count = characterCount;
    iface->get_character_at_offset = characterAt;
    iface->get_caret_offset = caretOffset;
    iface->set_caret_offset = setCaret;
    iface->get_n_selections = selectionCount;
    iface->get_string_at_offset = stringAt;
    iface->get_text_at_offset = textAt;
    iface->get_run_attributes = runAt;
    iface->scroll_substring_to = scrollTo;
    iface->get_character_extents = characterExtents;
    iface->get_range_extents = rangeExtents;
    iface->get_offset_at_point = offsetAtPoint;
    iface->get_default_attributes = defaultAttributes;
}

// What the reader sees that the page's author did not mean: text an editor
// saved as UTF-8 (in the page or in a fetched fragment), a label cut off at
// the window's edge, a field's frame under the text above it.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "check/check_internal.h"
#include "document/fetch_files.h"
#include "document/geometry.h"
#include "document/pass_layout.h"
#include "gfx/cp437.h"
#include "gfx/surface.h"

// A UTF-8 sequence of two or more bytes: what an editor saves for a
// character beyond ASCII.
size_t utf8SequenceAt(std::string_view s, size_t at, uint32_t& code) {
    const unsigned char lead = static_cast<unsigned char>(s[at]);
    const size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                          : lead >= 0xE0 && lead <= 0xEF ? 3
                          : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                         : 0;
    if (length == 0 || at + length > s.size()) return 0;
    code = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(s[at + i]);
        if ((c & 0xC0) != 0x80) return 0;
        code = code << 6 | (c & 0x3F);
    }
    const uint32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

namespace {

std::string hexBytes(std::string_view bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%s%02X", out.empty() ? "" : " ", c);
        out += hex;
    }
    return out;
}

// A character as the author typed it, when it can be shown as it is.
std::string named(std::string_view bytes, uint32_t code) {
    if (code >= 0xA0) return "\"" + std::string(bytes) + "\"";
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", unsigned(code));
    return name;
}

}  // namespace

namespace {

// A character saved as UTF-8 in what the reader sees, where it first shows.
struct Utf8Character {
    size_t at;  // byte offset of its first place
    std::string_view bytes;
    uint32_t code;
    int times;
};

// Each different character saved as UTF-8 in `shown`, in order of first place.
std::vector<Utf8Character> utf8Characters(std::string_view shown) {
    std::vector<Utf8Character> found;
    for (size_t i = 0; i < shown.size(); ++i) {
        uint32_t code = 0;
        const size_t length = utf8SequenceAt(shown, i, code);
        if (length == 0) continue;
        const std::string_view bytes = shown.substr(i, length);
        auto same = std::find_if(found.begin(), found.end(),
                                 [&](const Utf8Character& c) { return c.bytes == bytes; });
        if (same == found.end())
            found.push_back({i, bytes, code, 1});
        else
            ++same->times;
        i += length - 1;
    }
    return found;
}

std::string cp437Fix(const Utf8Character& c) {
    const unsigned char own = cp437FromUnicode(c.code);
    return own ? "save the page as code page 437, where it is byte " + std::to_string(own) +
                     ", or write it as a character record ('c" + std::to_string(own) + "')"
               : "code page 437 has no such character";
}

}  // namespace

void highBytes(CheckRun& run, std::string_view line) {
    // A link's target is wget's business; only its label is drawn.
    const std::string_view shown = drawnPart(line);
    // Most lines are plain ASCII; every line is read again by each pass
    // over it, so they are passed over at a few instructions a byte.
    if (std::none_of(shown.begin(), shown.end(),
                     [](char c) { return static_cast<unsigned char>(c) >= 0xC2; }))
        return;
    for (const Utf8Character& c : utf8Characters(shown)) {
        const std::string times =
            c.times > 1 ? " (" + std::to_string(c.times) + " times on this line)" : "";
        reportAt(run, run.line, kHighBytes,
                 named(c.bytes, c.code) + " is saved as UTF-8, bytes " + hexBytes(c.bytes) + times +
                     ", and the browser's font is code page 437, one byte a character: the "
                     "reader sees \"" +
                     utf8FromCp437(std::string(c.bytes)) + "\"; " + cp437Fix(c),
                 columnOf(run, line) + 1 + int64_t(c.at));
    }
}

void fragmentText(CheckRun& run, std::string_view location, int slot) {
    if (slot == 0 || location.empty() || run.reported.count({run.line, kFragmentHighBytes})) return;
    std::ifstream in(fetchFile(slot), std::ios::binary);
    std::string first;
    std::getline(in, first);
    if (!first.empty() && first.back() == '\r') first.pop_back();
    const std::vector<Utf8Character> found = utf8Characters(first);
    if (found.empty()) return;
    std::string characters;
    for (const Utf8Character& c : found)
        characters += (characters.empty() ? "" : ", ") + named(c.bytes, c.code) + " (bytes " +
                      hexBytes(c.bytes) + ")";
    report(run, run.line, kFragmentHighBytes,
           "the fragment's first line, which the include shows as text, is saved as UTF-8: " +
               characters +
               "; the browser's font is code page 437, one byte a character, so the reader "
               "sees \"" +
               utf8FromCp437(std::string(found[0].bytes)) + "\" for " +
               named(found[0].bytes, found[0].code) + "; save the fragment as code page 437",
           columnOf(run, location));
}

void labelPastEdge(CheckRun& run, const PassEvent& e) {
    const int64_t right = elementLeft(e.layout.cursorX) + kCellWidth * int64_t(e.part.size());
    if (right <= kRightEdge) return;
    const std::string what = run.lineText[0] == '^' ? "download link's" : "link's";
    report(run, run.line, kPastRightEdge,
           "the " + what + " label is " + std::to_string(e.part.size()) +
               " characters, more than a row's " + std::to_string(kWrapWidth) +
               ": it is cut off at the window's edge, and the part past it is clicked under "
               "the scroll buttons; shorten the label",
           columnOf(run, e.part));
}

// The frame's top line is the last pixel line of the row above; glyphs
// end a line higher, so whatever is written above the field looks
// underlined, like a link. Read from what the pass has drawn there.
void frameOverRowAbove(CheckRun& run, const PassEvent& e) {
    if (!e.layout.drawing || e.layout.row < 1) return;
    const IntRect box = fieldBox(e.layout.cursorX, e.layout.row);
    const int64_t top = rowTop(e.layout.row - 1);
    for (int64_t x = box.left; x <= box.right && x <= kRightEdge; ++x) {
        const uint8_t first = surfacePixel(int(x), int(top));
        for (int64_t y = top + 1; y < box.top; ++y) {
            if (surfacePixel(int(x), int(y)) == first) continue;
            report(run, run.line, kFrameOverRowAbove,
                   "the field's frame is drawn one pixel above its row, right under what is "
                   "written on the row above, which then looks underlined like a link; "
                   "leave that row empty over the field (a line break record ('|') above "
                   "the field's row)");
            return;
        }
    }
}

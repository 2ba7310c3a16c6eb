// Comma-, blank- and line-separated fields, as settings and data files hold them.
#include "base/fields.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "base/numbers.h"
#include "base/textfile_internal.h"

namespace {

constexpr size_t kTextFieldLimit = 4096, kIntFieldLimit = 67;

enum class FieldEnd { LineEnd, Comma, Blank, ClosingQuote, TextEnd, Limit };

bool isBlank(int c) { return c == ' ' || c == '\t'; }

void skipBlanks(FileHandle& h) {
    while (isBlank(peekTextByte(h))) skipTextByte(h);
}

// A bare CR ends a field like LF does, and takes an LF right after it along.
void skipLineEnd(FileHandle& h, int c) {
    skipTextByte(h);
    if (c == '\r' && peekTextByte(h) == '\n') skipTextByte(h);
}

// Collects one field's bytes. When a field reaches its length limit the
// rest of it is not thrown away: it is left where it is and becomes the
// start of the next field, exactly as any other byte after a field would.
FieldEnd collectField(FileHandle& h, bool integer, size_t limit, std::string& out) {
    skipBlanks(h);
    bool quoted = false;
    if (peekTextByte(h) == '"') {
        skipTextByte(h);
        quoted = true;
    }
    for (;;) {
        int c = peekTextByte(h);
        if (c < 0) return FieldEnd::TextEnd;
        if (c == '\n' || c == '\r') {
            skipLineEnd(h, c);
            return FieldEnd::LineEnd;
        }
        if (c == ',' && !quoted) {
            skipTextByte(h);
            return FieldEnd::Comma;
        }
        if (c == '"' && quoted) {
            // A number's closing quote only ends the quoting; its digits
            // may go on after it.
            skipTextByte(h);
            if (!integer) return FieldEnd::ClosingQuote;
            quoted = false;
            continue;
        }
        if (integer && !quoted && isBlank(c)) return FieldEnd::Blank;
        if (out.size() >= limit) return FieldEnd::Limit;
        out += static_cast<char>(c);
        skipTextByte(h);
    }
}

// After a field that did not end at its own separator, one separator that
// follows (after blanks) still belongs to it: a comma, an LF, or a CR with
// an LF right after it. A lone CR there is left to start the next field,
// which it then ends at once, empty.
void finishField(FileHandle& h, FieldEnd end) {
    if (end == FieldEnd::LineEnd || end == FieldEnd::Comma) return;
    skipBlanks(h);
    int c = peekTextByte(h);
    if (c == ',' || c == '\n')
        skipTextByte(h);
    else if (c == '\r' && peekNextTextByte(h) == '\n')
        skipLineEnd(h, c);
}

std::string readField(FileHandle& h, bool integer, size_t limit) {
    std::string field;
    if (!isOpenAs(h, FileMode::Input)) return field;
    finishField(h, collectField(h, integer, limit, field));
    return field;
}

// Digits are taken as an unsigned 32-bit number that a minus sign negates
// modulo 2^32, so "-1" and "4294967295" are both -1; a magnitude that does
// not fit in 32 bits at all gives -1, whatever its base and sign.
int32_t integerFromDigits(const std::string& text, size_t at, int base, bool negative) {
    uint64_t value = 0;
    bool any = false;
    for (; at < text.size(); ++at) {
        const int d = digitValue(static_cast<unsigned char>(text[at]), base);
        if (d < 0) break;
        any = true;
        value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
        if (value > 0xffffffffu) return -1;
    }
    if (!any) return 0;
    uint32_t bits = static_cast<uint32_t>(value);
    if (negative) bits = 0u - bits;
    return static_cast<int32_t>(bits);
}

int32_t integerFromField(const std::string& text) {
    size_t marker = text.find_first_of(".EeDd");
    size_t ampersand = text.find('&');
    if (marker != std::string::npos && (ampersand == std::string::npos || ampersand > marker))
        return roundToInt(parseNumber(text));
    size_t at = text.find_first_not_of(' ');
    if (at == std::string::npos) return 0;
    if (text[at] == '&' && at + 1 < text.size() && radixOfPrefix(text[at + 1]) != 0)
        return integerFromDigits(text, at + 2, radixOfPrefix(text[at + 1]), false);
    bool negative = false;
    if (text[at] == '+' || text[at] == '-') negative = text[at++] == '-';
    return integerFromDigits(text, at, 10, negative);
}

// The bytes of a field in its usual form from `p` on, a number of up to
// nine digits with its sign and the comma or line end after it ("-12,"
// "-12" LF, "-12" CR LF), its value in `value`; 0 for any other form,
// which is left to the general reader.
size_t plainIntField(const char* p, const char* end, int32_t& value) {
    // One digit first, as the font's cells are written ("0," "-1,").
    if (end - p >= 3) {
        const size_t minus = *p == '-' ? 1 : 0;
        const uint32_t digit = uint32_t(p[minus] - '0');
        const char after = p[minus + 1];
        if (digit < 10 && (after == ',' || after == '\n')) {
            value = int32_t(minus ? 0u - digit : digit);
            return minus + 2;
        }
    }
    const char* at = p < end && *p == '-' ? p + 1 : p;
    const char* const digits = at;
    const char* const last = end - at > 9 ? at + 9 : end;
    uint32_t magnitude = 0;
    for (uint32_t d; at < last && (d = uint32_t(*at - '0')) < 10; ++at)
        magnitude = magnitude * 10 + d;
    if (at == digits || at >= end) return 0;
    const char* next = nullptr;
    if (*at == ',' || *at == '\n') next = at + 1;
    if (*at == '\r' && at + 1 < end && at[1] == '\n') next = at + 2;
    if (!next) return 0;
    value = int32_t(digits != p ? 0u - magnitude : magnitude);
    return size_t(next - p);
}

}  // namespace

std::string readTextField(FileHandle& h) { return readField(h, false, kTextFieldLimit); }

std::string readWholeTextField(FileHandle& h) { return readField(h, false, SIZE_MAX); }

int32_t readIntField(FileHandle& h) { return integerFromField(readField(h, true, kIntFieldLimit)); }

void readIntFields(FileHandle& h, int32_t* values, size_t count) {
    size_t n = 0;
    while (n < count) {
        // Enough for any field in its usual form, unless the text ends.
        const std::string_view text = bufferedText(h, 16);
        const char* const end = text.data() + text.size();
        const char* p = text.data();
        for (size_t length; n < count && (length = plainIntField(p, end, values[n])); p += length)
            ++n;
        if (p != text.data()) {
            skipBufferedText(h, size_t(p - text.data()));
        } else if (n < count) {
            values[n++] = readIntField(h);
        }
    }
}

// Byte-string slicing, searching and conversions. Every out-of-range index or
// count has a defined quiet result, so callers never check lengths first.
#include "base/strings.h"

#include <cstddef>

namespace {

int lengthOf(const std::string& s) {
    // Strings this large never occur; clamping keeps the int arithmetic safe.
    return s.size() > 0x7fffffffu ? 0x7fffffff : static_cast<int>(s.size());
}

}  // namespace

// n at or above the length returns the whole string, so leftChars("abc", 5) gives "abc".
std::string leftChars(const std::string& s, int n) {
    if (n <= 0) return {};
    if (n >= lengthOf(s)) return s;
    return s.substr(0, static_cast<size_t>(n));
}

// The tail starts at size minus n: rightChars("abcde", 2) takes substr(3), which is "de".
std::string rightChars(const std::string& s, int n) {
    if (n <= 0) return {};
    if (n >= lengthOf(s)) return s;
    return s.substr(s.size() - static_cast<size_t>(n));
}

// Positions are 1-based. With "abcabc", "bc" and start -1, lastStart is 6-2+1=5, rfind from index
// 4 finds 4, and 5 is returned. A start of 0 or beyond the length returns 0 rather than being
// clamped.
int findTextLast(const std::string& s, const std::string& pattern, int start) {
    int length = lengthOf(s);
    if (s.empty() || pattern.empty() || pattern.size() > s.size()) return 0;
    if (start == 0 || start > length) return 0;
    // The last place a whole pattern can still begin.
    int lastStart = length - static_cast<int>(pattern.size()) + 1;
    if (start < 0 || start > lastStart) start = lastStart;
    size_t at = s.rfind(pattern, static_cast<size_t>(start - 1));
    return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

std::string upperCase(const std::string& s) {
    std::string result = s;
    for (char& c : result)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return result;
}

std::string decimalText(int32_t i) { return std::to_string(i); }

// Only the low eight bits are kept: 321 gives 'A' (65), and -1 gives byte 255.
std::string charText(int32_t code) {
    return std::string(1, static_cast<char>(static_cast<uint32_t>(code) & 255u));
}

// Returns 0 both for a position outside 1 to length and for a NUL byte.
int charCode(const std::string& s, int pos) {
    if (pos < 1 || pos > lengthOf(s)) return 0;
    return static_cast<unsigned char>(s[static_cast<size_t>(pos - 1)]);
}

std::string repeatChar(int n, int32_t code) {
    if (n <= 0) return {};
    return std::string(static_cast<size_t>(n),
                       static_cast<char>(static_cast<uint32_t>(code) & 255u));
}

// i must be below s.size(). The lead byte picks the length; C0 and C1 lead bytes and 0xF5 and
// above give 0.
size_t printableCharacterAt(const std::string& s, size_t i) {
    const unsigned char lead = static_cast<unsigned char>(s[i]);
    if (lead < 0x80) return lead >= 0x20 && lead != 0x7F ? 1 : 0;
    const size_t length = lead >= 0xC2 && lead < 0xE0   ? 2
                          : lead >= 0xE0 && lead < 0xF0 ? 3
                          : lead >= 0xF0 && lead < 0xF5 ? 4
                                                        : 0;
    if (length == 0 || i + length > s.size()) return 0;
    // Keeps the payload bits of the lead byte: for length 2 the mask is 0x1F.
    uint32_t code = lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        const unsigned char next = static_cast<unsigned char>(s[i + k]);
        if ((next & 0xC0) != 0x80) return 0;
        code = code << 6 | (next & 0x3F);
    }
    // Rejects overlong forms: E0 80 80 decodes to 0, which is below 0x800.
    const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool valid =
        code >= least[length] && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
    // Drops U+0080 to U+009F, the C1 controls that a C2 lead byte encodes.
    return valid && code >= 0xA0 ? length : 0;
}

std::string controlsEscaped(const std::string& s) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < s.size();) {
        const size_t length = printableCharacterAt(s, i);
        if (length > 0) {
            out.append(s, i, length);
            i += length;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(s[i++]);
        // Each rejected byte is escaped on its own and the scan moves one byte on, so ESC becomes
        // "\x1B".
        out += {'\\', 'x', kHex[c >> 4], kHex[c & 15]};
    }
    return out;
}

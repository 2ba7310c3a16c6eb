/*
 * Converts between UTF-8 text and code page 437 bytes, one character at a time, through the
 * per-character lookups cp437FromUnicode and unicodeFromCp437.
 */
#include "gfx/cp437.h"

std::string cp437FromUtf8(const std::string& utf8) {
    std::string bytes;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8.c_str());
    const unsigned char* end = p + utf8.size();
    while (p < end) {
        uint32_t cp = *p++;
        // The lead byte gives the count of continuation bytes, and the mask below keeps only its
        // payload bits; for example 0xc3 0xa9 keeps 0x03 and then becomes (0x03 << 6) | 0x29 =
        // 0xe9.
        int more = cp >= 0xf0 ? 3 : cp >= 0xe0 ? 2 : cp >= 0xc0 ? 1 : 0;
        if (more) cp &= 0x3f >> more;
        for (; more > 0 && p < end && (*p & 0xc0) == 0x80; --more) cp = (cp << 6) | (*p++ & 0x3f);
        // A count still above zero means the sequence was cut short; that, or a code point with no
        // byte, becomes '?'.
        const unsigned char b = more > 0 ? 0 : cp437FromUnicode(cp);
        bytes += char(b ? b : '?');
    }
    return bytes;
}

std::string utf8FromCp437(const std::string& bytes) {
    std::string utf8;
    for (const char c : bytes) {
        const uint32_t cp = unicodeFromCp437(static_cast<unsigned char>(c));
        if (cp == 0) continue;
        if (cp < 0x80) {
            utf8 += char(cp);
        } else if (cp < 0x800) {
            utf8 += char(0xc0 | cp >> 6);
            utf8 += char(0x80 | (cp & 0x3f));
        } else {
            utf8 += char(0xe0 | cp >> 12);
            utf8 += char(0x80 | (cp >> 6 & 0x3f));
            utf8 += char(0x80 | (cp & 0x3f));
        }
    }
    return utf8;
}

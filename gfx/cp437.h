// Typed and pasted text reaches the browser as Unicode; pages and the font
// use code page 437 bytes, and what the browser hands the desktop goes back.
#pragma once
#include <cstdint>
#include <string>

// Code page 437 byte for a Unicode code point; 0 when it has none.
unsigned char cp437FromUnicode(uint32_t codePoint);
// The code point a byte shows; 0 for byte 0, which shows nothing.
uint32_t unicodeFromCp437(unsigned char byte);

// UTF-8 text as code page 437, one byte per character: "?" for a character
// code page 437 lacks or a sequence cut short. A stray continuation byte
// reads as the character of its own value and an overlong form as the
// character it spells; the desktop hands over well-formed text, so neither
// is worth a check.
std::string cp437FromUtf8(const std::string& utf8);
// Code page 437 bytes as UTF-8; byte 0 is left out.
std::string utf8FromCp437(const std::string& bytes);

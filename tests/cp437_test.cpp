// Converting between the desktop's UTF-8 and the code page 437 bytes that
// pages and the font use.
#include "gfx/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Cp437FromUtf8, OneByteACharacterAndAQuestionMarkForWhatCannotBeShown) {
    struct Case {
        const char* typed;
        std::string bytes;
    };
    const Case cases[] = {
        {"abc", "abc"},
        {"A:/b.c?x=1&y~", "A:/b.c?x=1&y~"},
        {"\xc3\xa9", "\x82"},                  // é
        {"\xe2\x94\x80\xc3\xa9", "\xc4\x82"},  // ─ then é
        {"\xe2\x82\xac", "?"},                 // €: not in code page 437
        {"\xf0\x9f\x98\x80", "?"},             // an emoji
        {"\xff", "?"},                         // no UTF-8 byte at all
        {"\x80", "?"},                         // a continuation with nothing before it
        {"\xc3(", "?("},                       // a sequence cut short by a character...
        {"\xe2\x94"
         "A",
         "?A"},
        {"\xc3\xa9\xe2", "\x82?"},  // ...or by the end of the text
    };
    for (const Case& c : cases) EXPECT_EQ(cp437FromUtf8(c.typed), c.bytes) << c.typed;
}

// Every byte but 0 shows a character, and that character comes back as the
// same byte: what is copied out of the browser pastes back unchanged.
TEST(Utf8FromCp437, EveryByteButNulRoundTrips) {
    for (int b = 1; b <= 255; ++b) {
        const std::string byte(1, char(b));
        EXPECT_EQ(cp437FromUtf8(utf8FromCp437(byte)), byte) << "byte " << b;
    }
    struct Case {
        std::string bytes, utf8;
    };
    const Case cases[] = {
        {"http://a.b/c?d=1", "http://a.b/c?d=1"},
        {"\x82t\xe9", "\xc3\xa9t\xce\x98"},        // é t Θ
        {"\x01\xc4", "\xe2\x98\xba\xe2\x94\x80"},  // ☺ ─
        {std::string("a\0b", 3), "ab"},
    };
    for (const Case& c : cases) EXPECT_EQ(utf8FromCp437(c.bytes), c.utf8);
}

}  // namespace

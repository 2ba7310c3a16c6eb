/*
 * Table-driven tests for the string helpers and for commandTail, which joins the arguments that
 * follow the program name. Each test runs its table through one loop and streams the case name or
 * its inputs as the failure message, so a failing row can be found. The tables pin down edge
 * cases: counts that are negative or past the end, 1-based positions where 0 means none, bytes
 * taken as unsigned, and invalid UTF-8.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/commandline.h"
#include "base/strings.h"

namespace {

// Lets leftChars and rightChars share one table through a function pointer; both wrappers ignore
// the third argument, so b is always 0 here.
struct SliceCase {
    const char* name;
    std::string (*slice)(const std::string&, int, int);
    std::string s;
    int a, b;
    std::string expected;
};

// Gives the two-argument helpers the three-argument shape that SliceCase::slice needs.
std::string left(const std::string& s, int n, int) { return leftChars(s, n); }
std::string right(const std::string& s, int n, int) { return rightChars(s, n); }

TEST(Strings, SlicesSelectNothingOutsideTheString) {
    const std::vector<SliceCase> cases = {
        {"left 0", left, "abc", 0, 0, ""},     {"left -1", left, "abc", -1, 0, ""},
        {"left 2", left, "abc", 2, 0, "ab"},   {"left past end", left, "abc", 5, 0, "abc"},
        {"left of empty", left, "", 3, 0, ""}, {"right 5", right, "abc", 5, 0, "abc"},
        {"right 1", right, "abc", 1, 0, "c"},  {"right 0", right, "abc", 0, 0, ""},
        {"right -2", right, "abc", -2, 0, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.slice(c.s, c.a, c.b), c.expected) << c.name;
}

TEST(Strings, FindTextLastUpToAPosition) {
    struct Case {
        std::string s, pattern;
        int start;
        int expected;
    };
    // Positions are 1-based and 0 means not found. A start of -1, or any negative start as in the
    // -7 row, searches from the end. In "a b c" the spaces sit at 2 and 4: from 3 the result is 2,
    // from 5 it is 4, and from 6 (past the length of 5) it is 0. With "abab", a start of 4 is
    // moved back to 3, where "ab" still fits.
    const std::vector<Case> cases = {
        {"a b c", " ", -1, 4},
        {"a b c", " ", 3, 2},
        {"a b c", " ", 5, 4},
        {"a b c", " ", 6, 0},
        {"a b c", " ", 0, 0},
        {"a b c", " ", 1, 0},
        {"a b c", " ", -7, 4},
        // A start where the whole pattern no longer fits is moved back.
        {"abab", "ab", 4, 3},
        {"abab", "ab", 3, 3},
        {"abab", "ab", 2, 1},
        {"abc", "", -1, 0},
        {"", " ", -1, 0},
        {"ab", "abc", -1, 0},
        {"aaa", "aa", -1, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(findTextLast(c.s, c.pattern, c.start), c.expected)
            << "'" << c.pattern << "' in '" << c.s << "' from " << c.start;
}

TEST(Strings, UpperCaseTouchesOnlyLetters) {
    EXPECT_EQ(upperCase("-ver az{}@`"), "-VER AZ{}@`");
    // Bytes above 0x7F stay as they are; only ASCII letters change.
    EXPECT_EQ(upperCase("\xe4\xfc"), "\xe4\xfc");
}

TEST(Strings, NumbersAsText) {
    struct Case {
        int32_t value;
        std::string decimal;
    };
    const std::vector<Case> cases = {
        {0, "0"},
        {3, "3"},
        {9, "9"},
        {10, "10"},
        {255, "255"},
        {-7, "-7"},
        {-1, "-1"},
        {INT32_MIN, "-2147483648"},
        {INT32_MAX, "2147483647"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decimalText(c.value), c.decimal);
    }
}

TEST(Strings, CharactersAreUnsignedBytes) {
    // charText keeps the low 8 bits, so 321 = 256 + 65 gives "A" and -1 gives 0xFF. A zero still
    // yields a one-byte string.
    EXPECT_EQ(charText(65), "A");
    EXPECT_EQ(charText(321), "A");
    EXPECT_EQ(charText(-1), "\xff");
    EXPECT_EQ(charText(0), std::string(1, '\0'));
    EXPECT_EQ(charText(0).size(), 1u);

    // The literal is split so that the "a" is not read as part of the \xff escape. charCode is
    // 1-based and gives 0 for index 0, for an index past the end, and for an empty string.
    EXPECT_EQ(charCode("\xff"
                       "a",
                       1),
              255);
    EXPECT_EQ(charCode("\xff"
                       "a",
                       2),
              97);
    EXPECT_EQ(charCode("ab", 3), 0);
    EXPECT_EQ(charCode("ab", 0), 0);
    EXPECT_EQ(charCode("", 1), 0);

    // repeatChar also keeps the low byte of its code, and any count of zero or below yields an
    // empty string.
    EXPECT_EQ(repeatChar(3, 65 + 256), "AAA");
    EXPECT_EQ(repeatChar(2, -1), "\xff\xff");
    EXPECT_EQ(repeatChar(0, 65), "");
    EXPECT_EQ(repeatChar(-2, 65), "");
}

// What a terminal would act on is shown as \xNN; what it only prints,
// letters of any script among them, is kept.
TEST(Strings, ControlsEscapedLeavesNothingATerminalActsOn) {
    // Only well-formed UTF-8 letters pass through. C0 controls, DEL, C1 controls (raw or
    // UTF-8-encoded), truncated sequences, overlong forms, surrogates and lone Latin-1 bytes are
    // each escaped byte by byte.
    const struct {
        const char* name;
        std::string in, out;
    } cases[] = {
        {"plain", "site/page one.vek", "site/page one.vek"},
        {"escape sequence", "a\x1b[31mred\x1b]0;title\x07", "a\\x1B[31mred\\x1B]0;title\\x07"},
        {"line ends and tab", "a\r\nb\tc", "a\\x0D\\x0Ab\\x09c"},
        {"NUL and DEL", std::string("a\0b\x7f", 4), "a\\x00b\\x7F"},
        {"UTF-8 letters", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
         "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
        {"C1 control as UTF-8 (CSI)",
         "a\xc2\x9b"
         "31m",
         "a\\xC2\\x9B31m"},
        {"lone C1 byte",
         "a\x9b"
         "31m",
         "a\\x9B31m"},
        {"cut UTF-8", "a\xe2\x82", "a\\xE2\\x82"},
        {"overlong slash", "\xc0\xaf", "\\xC0\\xAF"},
        {"surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80"},
        {"Latin-1 byte", "caf\xe9", "caf\\xE9"},
    };
    for (const auto& c : cases) EXPECT_EQ(controlsEscaped(c.in), c.out) << c.name;
}

TEST(CommandTail, JoinsTheArgumentsAfterTheProgramName) {
    struct Case {
        std::vector<std::string> argv;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{"nuva"}, ""},
        {{"nuva", "-s"}, "-s"},
        {{"nuva", "-S", "-VER"}, "-S -VER"},
        {{"nuva", "a b", "c"}, "a b c"},
    };
    // The case is taken by copy so that &a[0] yields a writable char*. The array is ended with
    // nullptr, the way a real argv is.
    for (auto c : cases) {
        std::vector<char*> argv;
        for (auto& a : c.argv) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        EXPECT_EQ(commandTail(static_cast<int>(c.argv.size()), argv.data()), c.expected);
    }
}

}  // namespace

// Reading numbers from text, and rounding them to 32-bit integers.
#pragma once
#include <cstdint>
#include <string>

// The value the text begins with: "&H", "&O", "&B" prefixes or a decimal
// floating-point prefix; 0 when it begins with no number.
double parseNumber(const std::string& text);
// Whether parseNumber finds a number at all (at least one digit), rather
// than falling back to 0.
bool beginsWithNumber(const std::string& text);
// The value of one digit in base 2 to 16 (either letter case); -1 when the
// character is no digit of that base.
int digitValue(unsigned char c, int base);
// The base a "&H", "&O" or "&B" prefix letter names (either case): 16, 8
// or 2; 0 for any other letter.
int radixOfPrefix(char letter);
// Nearest integer, halves to even; -2147483648 outside the int32 range.
int32_t roundToInt(double value);
// Largest integer not above the value; -2147483648 outside the int32 range.
int32_t floorToInt(double value);

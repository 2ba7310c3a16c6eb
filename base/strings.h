// Byte strings. One byte is one character, positions count from 1, and an
// index or count outside the string selects nothing instead of failing.
#pragma once
#include <cstdint>
#include <string>

std::string leftChars(const std::string& s, int n);
std::string rightChars(const std::string& s, int n);
// Position of the last `pattern` starting at or before `start` (-1: from the
// end); 0 when none.
int findTextLast(const std::string& s, const std::string& pattern, int start);
std::string upperCase(const std::string& s);
std::string decimalText(int32_t i);
std::string charText(int32_t code);
int charCode(const std::string& s, int pos);
std::string repeatChar(int n, int32_t code);
// `s` safe to write to a terminal: every control character (C0, DEL, and
// C1 as UTF-8 encodes it) and every byte that is not part of a whole UTF-8
// character written as \xNN, so that no name or text can move the cursor,
// recolour or retitle the terminal; letters of any script are kept.
std::string controlsEscaped(const std::string& s);
// The length of the UTF-8 character at s[i] when it is whole, shortest-form
// and no control character (so one that controlsEscaped keeps); 0 otherwise.
size_t printableCharacterAt(const std::string& s, size_t i);

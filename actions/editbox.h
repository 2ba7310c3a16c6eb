#pragma once
#include <cstdint>
#include <string>

// How an edit ended: Enter, Tab, Shift+Tab, or a left click outside the box.
enum class EditEnd { Enter, Tab, ShiftTab, Click };
struct EditResult {
    std::string text;
    EditEnd end;
};

// The one-line, append-only text entry box drawn over (x1, y)-(x2, y + kEntryBoxHeight).
// Runs until Enter, Tab, Shift+Tab or a left click outside the interior; returns the
// text. Ctrl+Backspace removes the last word, Ctrl+U the whole text. With
// `marked` the whole text starts out selected: the first character typed
// replaces it, Backspace removes it, Enter or a click keeps it. An Escape
// pressed meanwhile is taken as part of the edit, not as a stop.
EditResult editBox(int x1, int y, int x2, const std::string& text, int32_t fillColour,
                   int32_t textColour, bool marked);
// The same, unmarked, for the text alone.
std::string editField(int x1, int y, int x2, const std::string& text, int32_t fillColour,
                      int32_t textColour);

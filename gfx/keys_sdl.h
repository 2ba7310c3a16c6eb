// Translating SDL's keyboard events into the key queue's entries and the
// PC scan codes of the key-held flags. Only SDL's key names and types are
// used here, no SDL call, so the translation is tested without a window.
#pragma once
#include <SDL_keyboard.h>
#include <string>

// The PC scan code of a key (1 Escape, 28 Enter, 72 Up), 0 for a key the PC
// keyboard lacks.
int pcScanCode(SDL_Scancode code);

// The queue entry for a key press, or "" when the press types text (which
// arrives as a text event of its own) or means nothing. Keys that type a
// control character come from here since text events never carry them.
std::string keyEntry(const SDL_Keysym& key);

// Typed text (UTF-8, as text events carry it) as code page 437, one byte
// per character, each byte a queue entry of its own: "?" for a character
// code page 437 lacks or a sequence cut short. A stray continuation byte reads as the character
// of its own value and an overlong form as the character it spells; text
// events hold well-formed text, so neither is worth a check.
std::string typedCp437(const char* utf8);

// Translating SDL's keyboard events into the key queue's entries and the
// PC scan codes of the key-held flags. Only SDL's key names and types are
// used here, no SDL call, so the translation is tested without a window.
#pragma once
#include <SDL_events.h>
#include <SDL_keyboard.h>

#include <string>

// The PC scan code of a key (1 Escape, 28 Enter, 72 Up), 0 for a key the PC
// keyboard lacks.
int pcScanCode(SDL_Scancode code);

// The queue entry for a key press, or "" when the press types text (which
// arrives as a text event of its own) or means nothing. Keys that type a
// control character come from here since text events never carry them.
std::string keyEntry(const SDL_Keysym& key);

// A wheel event as notches: the queue entry of the key one notch stands for
// (Up away from the reader, Down towards) and how many notches, and the
// change of the mouse's wheel counter, one per event; "", 0 and 0 for a
// sideways turn.
struct WheelNotches {
    std::string key;
    int count = 0;
    int counterStep = 0;
};
WheelNotches wheelNotches(const SDL_MouseWheelEvent& wheel);

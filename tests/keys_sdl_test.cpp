// The window's key translation: SDL key presses into queue entries and PC
// scan codes, and typed UTF-8 text into code page 437.
#include <gtest/gtest.h>
#include <string>
#include "gfx/keys_sdl.h"

namespace {

SDL_Keysym press(SDL_Scancode code, SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
    SDL_Keysym key{};
    key.scancode = code;
    key.sym = sym;
    key.mod = mod;
    return key;
}

std::string extended(int code) { return std::string{char(0xff), char(code)}; }

TEST(KeyEntry, GivesTheQueueEntryOfAKeyPress) {
    struct Case { const char* name; SDL_Keysym key; std::string entry; };
    const Case cases[] = {
        {"Up", press(SDL_SCANCODE_UP, SDLK_UP), extended(72)},
        {"Down", press(SDL_SCANCODE_DOWN, SDLK_DOWN), extended(80)},
        {"Shift+Up", press(SDL_SCANCODE_UP, SDLK_UP, KMOD_LSHIFT), extended(72)},
        {"Ctrl+Up", press(SDL_SCANCODE_UP, SDLK_UP, KMOD_LCTRL), extended(141)},
        {"Ctrl+Down", press(SDL_SCANCODE_DOWN, SDLK_DOWN, KMOD_RCTRL), extended(145)},
        {"keypad 8, Num Lock off", press(SDL_SCANCODE_KP_8, SDLK_KP_8), extended(72)},
        {"keypad 2, Num Lock off", press(SDL_SCANCODE_KP_2, SDLK_KP_2), extended(80)},
        {"keypad 8, Num Lock on: typed as text", press(SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM), ""},
        {"Alt+F4", press(SDL_SCANCODE_F4, SDLK_F4, KMOD_LALT), extended('k')},
        {"Right Alt+F4", press(SDL_SCANCODE_F4, SDLK_F4, KMOD_RALT), extended('k')},
        {"F10", press(SDL_SCANCODE_F10, SDLK_F10), extended(68)},
        {"F12", press(SDL_SCANCODE_F12, SDLK_F12), extended(134)},
        {"Ctrl+A", press(SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL), "\x01"},
        {"Ctrl+Z", press(SDL_SCANCODE_Z, SDLK_z, KMOD_RCTRL), "\x1a"},
        {"Left Alt+X", press(SDL_SCANCODE_X, SDLK_x, KMOD_LALT), extended(45)},
        {"Left Alt+1", press(SDL_SCANCODE_1, SDLK_1, KMOD_LALT), extended(120)},
        {"Right Alt+Q, which may type", press(SDL_SCANCODE_Q, SDLK_q, KMOD_RALT), ""},
        {"A: typed as text", press(SDL_SCANCODE_A, SDLK_a), ""},
        {"Enter", press(SDL_SCANCODE_RETURN, SDLK_RETURN), "\r"},
        {"keypad Enter", press(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER), "\r"},
        {"Backspace", press(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE), "\b"},
        {"Tab", press(SDL_SCANCODE_TAB, SDLK_TAB), "\t"},
        {"Escape", press(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE), "\x1b"},
    };
    for (const Case& c : cases) EXPECT_EQ(keyEntry(c.key), c.entry) << c.name;
}

// The loop scrolls on 255 "H" and 255 "P": only Up and Down (alone or with
// Shift, or their keypad twins with Num Lock off) may give them.
TEST(KeyEntry, OnlyUpAndDownGiveTheScrollingEntries) {
    const Uint16 modifiers[] = {KMOD_LSHIFT, KMOD_LCTRL, KMOD_LALT, KMOD_RALT, KMOD_NUM};
    for (int code = 0; code < SDL_NUM_SCANCODES; ++code) {
        for (int set = 0; set < 1 << 5; ++set) {
            Uint16 mod = 0;
            for (int m = 0; m < 5; ++m)
                if (set & 1 << m) mod |= modifiers[m];
            const SDL_Scancode sc = SDL_Scancode(code);
            const std::string entry = keyEntry(press(sc, SDL_SCANCODE_TO_KEYCODE(sc), mod));
            const bool plain = !(mod & (KMOD_CTRL | KMOD_ALT)), numLock = mod & KMOD_NUM;
            const bool up = sc == SDL_SCANCODE_UP || (sc == SDL_SCANCODE_KP_8 && !numLock);
            const bool down = sc == SDL_SCANCODE_DOWN || (sc == SDL_SCANCODE_KP_2 && !numLock);
            EXPECT_EQ(entry == extended('H'), up && plain) << "scan code " << code << " mod " << mod;
            EXPECT_EQ(entry == extended('P'), down && plain) << "scan code " << code << " mod " << mod;
        }
    }
}

TEST(PcScanCode, NamesKeysAsThePcKeyboardDoes) {
    struct Case { SDL_Scancode key; int pc; };
    const Case cases[] = {
        {SDL_SCANCODE_ESCAPE, 1},   {SDL_SCANCODE_RETURN, 28},  {SDL_SCANCODE_KP_ENTER, 28},
        {SDL_SCANCODE_SPACE, 57},   {SDL_SCANCODE_UP, 72},      {SDL_SCANCODE_KP_8, 72},
        {SDL_SCANCODE_DOWN, 80},    {SDL_SCANCODE_A, 30},       {SDL_SCANCODE_RCTRL, 29},
        {SDL_SCANCODE_F12, 88},     {SDL_SCANCODE_APPLICATION, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(pcScanCode(c.key), c.pc) << "SDL scan code " << c.key;
}

TEST(TypedCp437, OneByteACharacterAndAQuestionMarkForWhatCannotBeShown) {
    struct Case { const char* typed; std::string bytes; };
    const Case cases[] = {
        {"abc", "abc"},
        {"A:/b.c?x=1&y~", "A:/b.c?x=1&y~"},
        {"\xc3\xa9", "\x82"},                   // é
        {"\xe2\x94\x80\xc3\xa9", "\xc4\x82"},   // ─ then é
        {"\xe2\x82\xac", "?"},                  // €: not in code page 437
        {"\xf0\x9f\x98\x80", "?"},              // an emoji
        {"\xff", "?"},                          // no UTF-8 byte at all
        {"\x80", "?"},                          // a continuation with nothing before it
        {"\xc3(", "?("},                        // a sequence cut short by a character...
        {"\xe2\x94" "A", "?A"},
        {"\xc3\xa9\xe2", "\x82?"},              // ...or by the end of the text
    };
    for (const Case& c : cases) EXPECT_EQ(typedCp437(c.typed), c.bytes) << c.typed;
}

}  // namespace

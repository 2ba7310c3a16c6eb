// The window's key translation: SDL key presses and wheel turns into queue
// entries, and PC scan codes.
#include "platform/keys_sdl.h"

#include <gtest/gtest.h>

#include <string>

#include "gfx/keys.h"

namespace {

// Builds an SDL key record with only the scan code, key symbol and modifier mask set. The {}
// leaves every other member zero, so keyEntry sees nothing but these three. The mask defaults to
// KMOD_NONE, which is a press with no modifier and with Num Lock off.
SDL_Keysym press(SDL_Scancode code, SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
    SDL_Keysym key{};
    key.scancode = code;
    key.sym = sym;
    key.mod = mod;
    return key;
}

// Builds the two-byte queue entry of a key that has no text of its own: byte 0xff, then the code
// as a single byte. For example, extended(72) is 0xff followed by 72, and extended('k') uses the
// letter's character value as the second byte.
std::string extended(int code) { return std::string{char(0xff), char(code)}; }

// Each case pairs a press with the entry keyEntry must return, and an empty entry means the key
// gives none. Here Shift leaves Up as it is, while Ctrl moves both arrows to other codes. Left and
// Right Alt give the same entry for F4, but not for letters: Left Alt+X has an entry, and Right
// Alt+Q has none.
TEST(KeyEntry, GivesTheQueueEntryOfAKeyPress) {
    struct Case {
        const char* name;
        SDL_Keysym key;
        std::string entry;
    };
    // Insert alone, with Ctrl, with Shift, and with Ctrl+Shift all give different results.
    // Ctrl+Insert gives Ctrl+C's byte and Shift+Insert gives Ctrl+V's, but Ctrl+Shift+Insert gives
    // extended(146). With Num Lock off, Shift+keypad 0 pastes just as Shift+Insert does.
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
        {"Ctrl+V: paste", press(SDL_SCANCODE_V, SDLK_v, KMOD_LCTRL), "\x16"},
        {"Shift+Insert: paste too", press(SDL_SCANCODE_INSERT, SDLK_INSERT, KMOD_LSHIFT), "\x16"},
        {"Ctrl+C: copy", press(SDL_SCANCODE_C, SDLK_c, KMOD_RCTRL), "\x03"},
        {"Ctrl+Insert: copy too", press(SDL_SCANCODE_INSERT, SDLK_INSERT, KMOD_LCTRL), "\x03"},
        {"Insert alone", press(SDL_SCANCODE_INSERT, SDLK_INSERT), extended(82)},
        {"Ctrl+Shift+Insert", press(SDL_SCANCODE_INSERT, SDLK_INSERT, KMOD_LCTRL | KMOD_LSHIFT),
         extended(146)},
        {"Shift+keypad 0, Num Lock off", press(SDL_SCANCODE_KP_0, SDLK_KP_0, KMOD_LSHIFT), "\x16"},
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
    // The case name goes into the failure message, so a failing row can be identified. EXPECT_EQ
    // also lets the rows after a failure still run.
    for (const Case& c : cases) EXPECT_EQ(keyEntry(c.key), c.entry) << c.name;
}

// The entries the browser compares against (gfx/keys.h) are what the
// window gives for the keys a reader presses.
TEST(KeyEntry, GivesTheEntriesTheBrowserActsOn) {
    struct Case {
        const char* name;
        SDL_Keysym key;
        std::string entry;
    };
    // The expected entries are the gfx/keys.h constants, not literal bytes, so changing a constant
    // the window does not produce fails here. Keypad 3 with Num Lock off counts as Page Down.
    // Backspace gives kBackspaceByte, not kCtrlHKey.
    const Case cases[] = {
        {"Tab", press(SDL_SCANCODE_TAB, SDLK_TAB), kTabKey},
        {"Shift+Tab", press(SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT), kShiftTabKey},
        {"Enter", press(SDL_SCANCODE_RETURN, SDLK_RETURN), kEnterKey},
        {"Alt+Left", press(SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_LALT), kAltLeftKey},
        {"Right Alt+Left", press(SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_RALT), kAltLeftKey},
        {"Alt+Home", press(SDL_SCANCODE_HOME, SDLK_HOME, KMOD_LALT), kAltHomeKey},
        {"Ctrl+L", press(SDL_SCANCODE_L, SDLK_l, KMOD_LCTRL), kCtrlLKey},
        {"Alt+D", press(SDL_SCANCODE_D, SDLK_d, KMOD_LALT), kAltDKey},
        {"F6", press(SDL_SCANCODE_F6, SDLK_F6), kF6Key},
        {"F5", press(SDL_SCANCODE_F5, SDLK_F5), kF5Key},
        {"Ctrl+R", press(SDL_SCANCODE_R, SDLK_r, KMOD_RCTRL), kCtrlRKey},
        {"Page Up", press(SDL_SCANCODE_PAGEUP, SDLK_PAGEUP), kPageUpKey},
        {"Page Down", press(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN), kPageDownKey},
        {"keypad 3, Num Lock off", press(SDL_SCANCODE_KP_3, SDLK_KP_3), kPageDownKey},
        {"Home", press(SDL_SCANCODE_HOME, SDLK_HOME), kHomeKey},
        {"End", press(SDL_SCANCODE_END, SDLK_END), kEndKey},
        {"Ctrl+Home", press(SDL_SCANCODE_HOME, SDLK_HOME, KMOD_LCTRL), kCtrlHomeKey},
        {"Ctrl+End", press(SDL_SCANCODE_END, SDLK_END, KMOD_LCTRL), kCtrlEndKey},
        {"Ctrl+Backspace", press(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_LCTRL),
         std::string(1, kCtrlBackspaceByte)},
        {"Ctrl+U", press(SDL_SCANCODE_U, SDLK_u, KMOD_LCTRL), std::string(1, kCtrlU)},
        {"Ctrl+D", press(SDL_SCANCODE_D, SDLK_d, KMOD_LCTRL), kCtrlDKey},
        {"Ctrl+B", press(SDL_SCANCODE_B, SDLK_b, KMOD_RCTRL), kCtrlBKey},
        {"Ctrl+H", press(SDL_SCANCODE_H, SDLK_h, KMOD_LCTRL), kCtrlHKey},
        {"Backspace, not Ctrl+H", press(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE),
         std::string(1, kBackspaceByte)},
    };
    for (const Case& c : cases) EXPECT_EQ(keyEntry(c.key), c.entry) << c.name;
}

// The loop scrolls on 255 "H" and 255 "P": only Up and Down (alone or with
// Shift, or their keypad twins with Num Lock off) may give them. And no
// key but Ctrl+H gives its own entry, which opens the history.
TEST(KeyEntry, OnlyUpAndDownGiveTheScrollingEntriesAndOnlyCtrlHItsOwn) {
    // These are the five modifiers whose combinations are tried. KMOD_NUM is among them because it
    // decides whether keypad 8 and 2 act as arrows.
    const Uint16 modifiers[] = {KMOD_LSHIFT, KMOD_LCTRL, KMOD_LALT, KMOD_RALT, KMOD_NUM};
    for (int code = 0; code < SDL_NUM_SCANCODES; ++code) {
        // set runs over all 32 subsets, and bit m of set selects modifiers[m]. For example, set 5
        // (bits 0 and 2) gives KMOD_LSHIFT | KMOD_LCTRL.
        for (int set = 0; set < 1 << 5; ++set) {
            Uint16 mod = 0;
            for (int m = 0; m < 5; ++m)
                if (set & 1 << m) mod |= modifiers[m];
            const SDL_Scancode sc = SDL_Scancode(code);
            // SDL_SCANCODE_TO_KEYCODE returns the scan code with SDL's scan-code mask bit set, so
            // no press built here carries a character symbol such as SDLK_h. That is why even Ctrl
            // with the H scan code must not give kCtrlHKey below.
            const std::string entry = keyEntry(press(sc, SDL_SCANCODE_TO_KEYCODE(sc), mod));
            // plain means neither Ctrl nor Alt is held, so Shift and Num Lock still count as
            // plain. The & with KMOD_NUM converts to a bool.
            const bool plain = !(mod & (KMOD_CTRL | KMOD_ALT)), numLock = mod & KMOD_NUM;
            // Keypad 8 counts as Up only while Num Lock is off; with Num Lock on, the first table
            // expects no entry at all.
            const bool up = sc == SDL_SCANCODE_UP || (sc == SDL_SCANCODE_KP_8 && !numLock);
            const bool down = sc == SDL_SCANCODE_DOWN || (sc == SDL_SCANCODE_KP_2 && !numLock);
            // The check runs both ways: a plain Up must give 255 'H', and every other press,
            // Ctrl+Up included, must not. 'H' is 72, so this is the same entry as extended(72) in
            // the first table.
            EXPECT_EQ(entry == extended('H'), up && plain)
                << "scan code " << code << " mod " << mod;
            EXPECT_EQ(entry == extended('P'), down && plain)
                << "scan code " << code << " mod " << mod;
            // The history opens on Ctrl with the letter H alone (its key
            // symbol, in the table above), never on a Backspace.
            EXPECT_NE(entry, kCtrlHKey) << "scan code " << code << " mod " << mod;
        }
    }
}

// The event's y gives the notch count and its sign picks the entry: positive is Up with
// counterStep 1, and negative is Down with counterStep -1. SDL_MOUSEWHEEL_FLIPPED reverses the
// sign, so y -1 under natural scrolling is Up. A turn with y 0 gives no key and a count of zero.
TEST(WheelNotches, EachNotchIsAnUpOrDownEntry) {
    struct Case {
        const char* name;
        int x, y;
        Uint32 direction;
        std::string key;
        int count, step;
    };
    const Case cases[] = {
        {"one notch away", 0, 1, SDL_MOUSEWHEEL_NORMAL, extended('H'), 1, 1},
        {"one notch towards", 0, -1, SDL_MOUSEWHEEL_NORMAL, extended('P'), 1, -1},
        {"three notches in one event", 0, -3, SDL_MOUSEWHEEL_NORMAL, extended('P'), 3, -1},
        {"natural scrolling: the gesture counts", 0, -1, SDL_MOUSEWHEEL_FLIPPED, extended('H'), 1,
         1},
        {"sideways", 2, 0, SDL_MOUSEWHEEL_NORMAL, "", 0, 0},
    };
    for (const Case& c : cases) {
        // Zero-initialised, so every member not set below stays zero.
        SDL_MouseWheelEvent e{};
        e.type = SDL_MOUSEWHEEL;
        e.x = c.x;
        e.y = c.y;
        e.direction = c.direction;
        const WheelNotches n = wheelNotches(e);
        EXPECT_EQ(n.key, c.key) << c.name;
        EXPECT_EQ(n.count, c.count) << c.name;
        EXPECT_EQ(n.counterStep, c.step) << c.name;
    }
}

// Different SDL keys may share a PC code: Return and keypad Enter both give 28, and Up and keypad
// 8 both give 72. Application gives 0.
TEST(PcScanCode, NamesKeysAsThePcKeyboardDoes) {
    struct Case {
        SDL_Scancode key;
        int pc;
    };
    const Case cases[] = {
        {SDL_SCANCODE_ESCAPE, 1}, {SDL_SCANCODE_RETURN, 28},     {SDL_SCANCODE_KP_ENTER, 28},
        {SDL_SCANCODE_SPACE, 57}, {SDL_SCANCODE_UP, 72},         {SDL_SCANCODE_KP_8, 72},
        {SDL_SCANCODE_DOWN, 80},  {SDL_SCANCODE_A, 30},          {SDL_SCANCODE_RCTRL, 29},
        {SDL_SCANCODE_F12, 88},   {SDL_SCANCODE_APPLICATION, 0},
    };
    // The SDL scan code is streamed as a number so a failing case can be told apart.
    for (const Case& c : cases) EXPECT_EQ(pcScanCode(c.key), c.pc) << "SDL scan code " << c.key;
}

}  // namespace

#include "platform/keys_sdl.h"

#include <cstdint>

#include "gfx/keys.h"

namespace {

struct ScanPair {
    SDL_Scancode sdl;
    uint8_t pc;
};

// PC keyboard scan codes; the extended keys share the codes of their keypad
// twins, as on the PC.
const ScanPair kPcScanCodes[] = {
    {SDL_SCANCODE_ESCAPE, kEscapeScanCode},
    {SDL_SCANCODE_1, 2},
    {SDL_SCANCODE_2, 3},
    {SDL_SCANCODE_3, 4},
    {SDL_SCANCODE_4, 5},
    {SDL_SCANCODE_5, 6},
    {SDL_SCANCODE_6, 7},
    {SDL_SCANCODE_7, 8},
    {SDL_SCANCODE_8, 9},
    {SDL_SCANCODE_9, 10},
    {SDL_SCANCODE_0, 11},
    {SDL_SCANCODE_MINUS, 12},
    {SDL_SCANCODE_EQUALS, 13},
    {SDL_SCANCODE_BACKSPACE, 14},
    {SDL_SCANCODE_TAB, 15},
    {SDL_SCANCODE_Q, 16},
    {SDL_SCANCODE_W, 17},
    {SDL_SCANCODE_E, 18},
    {SDL_SCANCODE_R, 19},
    {SDL_SCANCODE_T, 20},
    {SDL_SCANCODE_Y, 21},
    {SDL_SCANCODE_U, 22},
    {SDL_SCANCODE_I, 23},
    {SDL_SCANCODE_O, 24},
    {SDL_SCANCODE_P, 25},
    {SDL_SCANCODE_LEFTBRACKET, 26},
    {SDL_SCANCODE_RIGHTBRACKET, 27},
    {SDL_SCANCODE_RETURN, 28},
    {SDL_SCANCODE_LCTRL, 29},
    {SDL_SCANCODE_A, 30},
    {SDL_SCANCODE_S, 31},
    {SDL_SCANCODE_D, 32},
    {SDL_SCANCODE_F, 33},
    {SDL_SCANCODE_G, 34},
    {SDL_SCANCODE_H, 35},
    {SDL_SCANCODE_J, 36},
    {SDL_SCANCODE_K, 37},
    {SDL_SCANCODE_L, 38},
    {SDL_SCANCODE_SEMICOLON, 39},
    {SDL_SCANCODE_APOSTROPHE, 40},
    {SDL_SCANCODE_GRAVE, 41},
    {SDL_SCANCODE_LSHIFT, 42},
    {SDL_SCANCODE_BACKSLASH, 43},
    {SDL_SCANCODE_Z, 44},
    {SDL_SCANCODE_X, 45},
    {SDL_SCANCODE_C, 46},
    {SDL_SCANCODE_V, 47},
    {SDL_SCANCODE_B, 48},
    {SDL_SCANCODE_N, 49},
    {SDL_SCANCODE_M, 50},
    {SDL_SCANCODE_COMMA, 51},
    {SDL_SCANCODE_PERIOD, 52},
    {SDL_SCANCODE_SLASH, 53},
    {SDL_SCANCODE_RSHIFT, 54},
    {SDL_SCANCODE_KP_MULTIPLY, 55},
    {SDL_SCANCODE_LALT, 56},
    {SDL_SCANCODE_SPACE, 57},
    {SDL_SCANCODE_CAPSLOCK, 58},
    {SDL_SCANCODE_F1, 59},
    {SDL_SCANCODE_F2, 60},
    {SDL_SCANCODE_F3, 61},
    {SDL_SCANCODE_F4, 62},
    {SDL_SCANCODE_F5, 63},
    {SDL_SCANCODE_F6, 64},
    {SDL_SCANCODE_F7, 65},
    {SDL_SCANCODE_F8, 66},
    {SDL_SCANCODE_F9, 67},
    {SDL_SCANCODE_F10, 68},
    {SDL_SCANCODE_NUMLOCKCLEAR, 69},
    {SDL_SCANCODE_SCROLLLOCK, 70},
    {SDL_SCANCODE_KP_7, 71},
    {SDL_SCANCODE_KP_8, 72},
    {SDL_SCANCODE_KP_9, 73},
    {SDL_SCANCODE_KP_MINUS, 74},
    {SDL_SCANCODE_KP_4, 75},
    {SDL_SCANCODE_KP_5, 76},
    {SDL_SCANCODE_KP_6, 77},
    {SDL_SCANCODE_KP_PLUS, 78},
    {SDL_SCANCODE_KP_1, 79},
    {SDL_SCANCODE_KP_2, 80},
    {SDL_SCANCODE_KP_3, 81},
    {SDL_SCANCODE_KP_0, 82},
    {SDL_SCANCODE_KP_PERIOD, 83},
    {SDL_SCANCODE_NONUSBACKSLASH, 86},
    {SDL_SCANCODE_F11, 87},
    {SDL_SCANCODE_F12, 88},
    {SDL_SCANCODE_KP_ENTER, 28},
    {SDL_SCANCODE_RCTRL, 29},
    {SDL_SCANCODE_KP_DIVIDE, 53},
    {SDL_SCANCODE_RALT, 56},
    {SDL_SCANCODE_HOME, 71},
    {SDL_SCANCODE_UP, 72},
    {SDL_SCANCODE_PAGEUP, 73},
    {SDL_SCANCODE_LEFT, 75},
    {SDL_SCANCODE_RIGHT, 77},
    {SDL_SCANCODE_END, 79},
    {SDL_SCANCODE_DOWN, 80},
    {SDL_SCANCODE_PAGEDOWN, 81},
    {SDL_SCANCODE_INSERT, 82},
    {SDL_SCANCODE_DELETE, 83},
};

// Keys that type nothing: the second byte after 255, alone and with Shift,
// Ctrl or Alt. These are the PC keyboard's extended codes, so no combination
// gives 72 or 80, and Alt+F4 gives 107, the close request's own entry.
struct ExtendedKey {
    SDL_Scancode key;
    uint8_t plain, shift, ctrl, alt;
};
const ExtendedKey kExtendedKeys[] = {
    {SDL_SCANCODE_UP, kUpCode, kUpCode, 141, 152},
    {SDL_SCANCODE_DOWN, kDownCode, kDownCode, 145, 160},
    {SDL_SCANCODE_LEFT, 75, 75, 115, kAltLeftCode},
    {SDL_SCANCODE_RIGHT, 77, 77, 116, 157},
    {SDL_SCANCODE_HOME, kHomeCode, kHomeCode, kCtrlHomeCode, kAltHomeCode},
    {SDL_SCANCODE_END, kEndCode, kEndCode, kCtrlEndCode, 159},
    {SDL_SCANCODE_PAGEUP, kPageUpCode, kPageUpCode, 132, 153},
    {SDL_SCANCODE_PAGEDOWN, kPageDownCode, kPageDownCode, 118, 161},
    {SDL_SCANCODE_INSERT, 82, 82, 146, 162},
    {SDL_SCANCODE_DELETE, 83, 83, 147, 163},
    {SDL_SCANCODE_F1, 59, 84, 94, 104},
    {SDL_SCANCODE_F2, 60, 85, 95, 105},
    {SDL_SCANCODE_F3, 61, 86, 96, 106},
    {SDL_SCANCODE_F4, 62, 87, 97, kCloseRequestCode},
    {SDL_SCANCODE_F5, kF5Code, 88, 98, 108},
    {SDL_SCANCODE_F6, kF6Code, 89, 99, 109},
    {SDL_SCANCODE_F7, 65, 90, 100, 110},
    {SDL_SCANCODE_F8, 66, 91, 101, 111},
    {SDL_SCANCODE_F9, 67, 92, 102, 112},
    {SDL_SCANCODE_F10, 68, 93, 103, 113},
    {SDL_SCANCODE_F11, 133, 135, 137, 139},
    {SDL_SCANCODE_F12, 134, 136, 138, 140},
};

// With Num Lock off the keypad's digits are cursor keys and type nothing.
SDL_Scancode keypadAsCursor(SDL_Scancode code) {
    static const SDL_Scancode pad[][2] = {
        {SDL_SCANCODE_KP_8, SDL_SCANCODE_UP},     {SDL_SCANCODE_KP_2, SDL_SCANCODE_DOWN},
        {SDL_SCANCODE_KP_4, SDL_SCANCODE_LEFT},   {SDL_SCANCODE_KP_6, SDL_SCANCODE_RIGHT},
        {SDL_SCANCODE_KP_7, SDL_SCANCODE_HOME},   {SDL_SCANCODE_KP_1, SDL_SCANCODE_END},
        {SDL_SCANCODE_KP_9, SDL_SCANCODE_PAGEUP}, {SDL_SCANCODE_KP_3, SDL_SCANCODE_PAGEDOWN},
        {SDL_SCANCODE_KP_0, SDL_SCANCODE_INSERT}, {SDL_SCANCODE_KP_PERIOD, SDL_SCANCODE_DELETE},
    };
    for (const auto& p : pad)
        if (p[0] == code) return p[1];
    return code;
}

}  // namespace

int pcScanCode(SDL_Scancode code) {
    for (const ScanPair& p : kPcScanCodes)
        if (p.sdl == code) return p.pc;
    return 0;
}

std::string keyEntry(const SDL_Keysym& k) {
    const bool alt = k.mod & KMOD_ALT, ctrl = k.mod & KMOD_CTRL, shift = k.mod & KMOD_SHIFT;
    switch (k.scancode) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return kEnterKey;
    // Ctrl+Backspace gives the PC's 127, which no key types.
    case SDL_SCANCODE_BACKSPACE: return std::string(1, ctrl ? kCtrlBackspaceByte : kBackspaceByte);
    // Shift+Tab types nothing on the PC: it is its extended code 15.
    case SDL_SCANCODE_TAB: return shift ? kShiftTabKey : kTabKey;
    case SDL_SCANCODE_ESCAPE: return std::string(1, kEscapeByte);
    default: break;
    }
    const SDL_Scancode code = (k.mod & KMOD_NUM) ? k.scancode : keypadAsCursor(k.scancode);
    // The desktop's other paste and copy keys give the entries of Ctrl+V
    // and Ctrl+C, which the text entry box acts on.
    if (code == SDL_SCANCODE_INSERT && !alt && shift != ctrl)
        return std::string(1, shift ? kCtrlV : kCtrlC);
    for (const ExtendedKey& x : kExtendedKeys)
        if (x.key == code)
            return extendedKey(alt ? x.alt : ctrl ? x.ctrl : shift ? x.shift : x.plain);
    // Left Alt with a letter gives the letter's scan code, with a digit, "-"
    // or "=" the scan code plus 118 (Right Alt may be AltGr, which types).
    const int pc = pcScanCode(k.scancode);
    if ((k.mod & KMOD_LALT) && k.scancode >= SDL_SCANCODE_A && k.scancode <= SDL_SCANCODE_Z)
        return extendedKey(uint8_t(pc));
    if ((k.mod & KMOD_LALT) && pc >= 2 && pc <= 13) return extendedKey(uint8_t(pc + 118));
    if (ctrl && !alt && k.sym == SDLK_h) return kCtrlHKey;
    if (ctrl && !alt && k.sym >= SDLK_a && k.sym <= SDLK_z)
        return std::string(1, char(k.sym - SDLK_a + 1));
    return "";
}

WheelNotches wheelNotches(const SDL_MouseWheelEvent& wheel) {
    // A desktop set to "natural" scrolling flips the sign; the reader's
    // gesture still means what it means on every other window.
    const int turn = wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -wheel.y : wheel.y;
    if (turn == 0) return {};
    return turn > 0 ? WheelNotches{kUpKey, turn, 1} : WheelNotches{kDownKey, -turn, -1};
}

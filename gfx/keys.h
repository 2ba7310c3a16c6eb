// The key queue's entries the browser acts on, and the PC scan code of the
// one key-held flag it tests: each is spelled here and nowhere else. A key
// that types a character is that one byte; a key that types nothing is
// byte 255 and a second byte, the PC keyboard's extended code.
#pragma once
#include <cstdint>
#include <string>

inline std::string extendedKey(uint8_t code) { return std::string{char(0xff), char(code)}; }

// Held Escape ends the program; pressed, it stops the transfers under way.
constexpr int kEscapeScanCode = 1;

// Typed characters, and Ctrl with a letter (the letter's place in the
// alphabet), as the queue gives them.
constexpr char kEnterByte = 13, kBackspaceByte = 8, kTabByte = 9, kEscapeByte = 27;
constexpr char kCtrlBackspaceByte = 127;
constexpr char kCtrlB = 2, kCtrlC = 3, kCtrlD = 4, kCtrlL = 12, kCtrlR = 18, kCtrlU = 21,
               kCtrlV = 22;
inline const std::string kEnterKey(1, kEnterByte);
inline const std::string kTabKey(1, kTabByte);
inline const std::string kSpaceKey = " ";
inline const std::string kCtrlLKey(1, kCtrlL);
inline const std::string kCtrlRKey(1, kCtrlR);
inline const std::string kCtrlBKey(1, kCtrlB);
inline const std::string kCtrlDKey(1, kCtrlD);

// The second bytes of the keys that type nothing that the browser acts on;
// the window's table of every such key (platform/keys_sdl.cpp) gives them by
// these names.
constexpr uint8_t kUpCode = 72, kDownCode = 80, kPageUpCode = 73, kPageDownCode = 81;
constexpr uint8_t kHomeCode = 71, kEndCode = 79, kCtrlHomeCode = 119, kCtrlEndCode = 117;
constexpr uint8_t kAltLeftCode = 155, kAltHomeCode = 151, kF5Code = 63, kF6Code = 64;
constexpr uint8_t kShiftTabCode = 15, kCloseRequestCode = 107;
// Left Alt with a letter gives the letter's PC scan code (D is 32).
constexpr uint8_t kAltDCode = 32;
// Ctrl+H types the PC's 8, which Backspace types too: the window gives it a
// code of its own, one no PC key gives, so that it can act on its own.
constexpr uint8_t kCtrlHCode = 170;

inline const std::string kUpKey = extendedKey(kUpCode);
inline const std::string kDownKey = extendedKey(kDownCode);
inline const std::string kPageUpKey = extendedKey(kPageUpCode);
inline const std::string kPageDownKey = extendedKey(kPageDownCode);
inline const std::string kHomeKey = extendedKey(kHomeCode);
inline const std::string kEndKey = extendedKey(kEndCode);
inline const std::string kCtrlHomeKey = extendedKey(kCtrlHomeCode);
inline const std::string kCtrlEndKey = extendedKey(kCtrlEndCode);
inline const std::string kShiftTabKey = extendedKey(kShiftTabCode);
inline const std::string kAltLeftKey = extendedKey(kAltLeftCode);
inline const std::string kAltHomeKey = extendedKey(kAltHomeCode);
inline const std::string kAltDKey = extendedKey(kAltDCode);
inline const std::string kF5Key = extendedKey(kF5Code);
inline const std::string kF6Key = extendedKey(kF6Code);
inline const std::string kCtrlHKey = extendedKey(kCtrlHCode);
// The window's close button, or Alt+F4: nothing acts on it.
inline const std::string kCloseRequestKey = extendedKey(kCloseRequestCode);

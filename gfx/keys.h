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
constexpr char kCtrlC = 3, kCtrlL = 12, kCtrlR = 18, kCtrlU = 21, kCtrlV = 22;
inline const std::string kEnterKey(1, kEnterByte);
inline const std::string kTabKey(1, kTabByte);
inline const std::string kSpaceKey = " ";
inline const std::string kCtrlLKey(1, kCtrlL);
inline const std::string kCtrlRKey(1, kCtrlR);

// Keys that type nothing.
inline const std::string kUpKey = extendedKey(72);
inline const std::string kDownKey = extendedKey(80);
inline const std::string kPageUpKey = extendedKey(73);
inline const std::string kPageDownKey = extendedKey(81);
inline const std::string kHomeKey = extendedKey(71);
inline const std::string kEndKey = extendedKey(79);
inline const std::string kCtrlHomeKey = extendedKey(119);
inline const std::string kCtrlEndKey = extendedKey(117);
inline const std::string kShiftTabKey = extendedKey(15);
inline const std::string kAltLeftKey = extendedKey(155);
inline const std::string kAltHomeKey = extendedKey(151);
// Left Alt with a letter gives the letter's scan code (D is 32).
inline const std::string kAltDKey = extendedKey(32);
inline const std::string kF5Key = extendedKey(63);
inline const std::string kF6Key = extendedKey(64);
// The window's close button, or Alt+F4: nothing acts on it.
inline const std::string kCloseRequestKey = extendedKey(107);

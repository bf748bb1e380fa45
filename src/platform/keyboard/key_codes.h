// The program's key codes, as the keyboard service reports them, and the
// BIOS key words (scan code in the high byte, character in the low byte) in
// which keys wait in the type-ahead ring.
#pragma once

#include <cstdint>

namespace varn::key {

inline constexpr int kEnter = 13;
inline constexpr int kEscape = 27;
inline constexpr int kUp = 5;
inline constexpr int kDown = 24;
inline constexpr int kLeft = 19;
inline constexpr int kRight = 4;
inline constexpr int kHome = 1;
inline constexpr int kEnd = 6;
inline constexpr int kPgUp = 18;
inline constexpr int kPgDn = 3;
inline constexpr int kCtrlLeft = 26;
inline constexpr int kCtrlRight = 2;
inline constexpr int kCtrlHome = 29;
inline constexpr int kCtrlEnd = 23;
inline constexpr int kCtrlPgUp = 31;
inline constexpr int kCtrlPgDn = 30;
inline constexpr int kIns = 22;
inline constexpr int kDel = 7;
inline constexpr int kBackspace = 8;
inline constexpr int kTab = 9;
inline constexpr int kShiftTab = 271;
inline constexpr int kCtrlEnter = 10;
inline constexpr int kCtrlN = 14;
inline constexpr int kCtrlU = 21;
inline constexpr int kCtrlW = 23;
inline constexpr int kCtrlY = 25;
inline constexpr int kF1 = 28;
// F2..F10 are -1..-9; F11 -40, F12 -41; Shift F1..F10 -10..-19;
// Ctrl F1..F10 -20..-29; Alt F1..F10 -30..-39.
constexpr int f(int n) { return n == 1 ? kF1 : n <= 10 ? 1 - n : n == 11 ? -40 : -41; }
inline constexpr int kF2 = -1;
inline constexpr int kF5 = -4;
inline constexpr int kF10 = -9;
// Alt letters: 256 + the letter's scan code (Alt A 286 ...).
int alt_letter(char letter);
// A line end inside pasted text. No key has scan code FFh, so it travels the
// ring as a word of its own; the keyboard turns it into Enter only for the
// memo editor (keyboard.h).
inline constexpr int kPastedLineEnd = 256 + 0xFF;

using KeyWord = uint16_t;

// The BIOS key word of a key code (0 when the code has none) and back.
KeyWord word_of(int code);
int code_of(KeyWord word);

}  // namespace varn::key

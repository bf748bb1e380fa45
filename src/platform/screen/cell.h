// Cell: one character position of the 80x25 text screen: a code page 437
// byte and a PC text attribute (foreground 0-15 in bits 0-3, background 0-7
// in bits 4-6, blink in bit 7).
#pragma once

#include <cstdint>

namespace varn {

using Attribute = uint8_t;

struct Cell {
  uint8_t glyph = ' ';
  Attribute attr = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// A rectangle of screen cells, corners included (rows 0-24, columns 0-79).
struct Rect {
  int top = 0, left = 0, bottom = 0, right = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace varn

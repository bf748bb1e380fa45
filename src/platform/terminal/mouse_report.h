// Mouse reports as terminals write them, turned into MouseReport values.
//
//   SGR (mode 1006):  ESC [ < b ; x ; y M   press or motion
//                     ESC [ < b ; x ; y m   release
//   X10 (default):    ESC [ M cb cx cy      each byte offset by 32; button 3
//                                           is a release
//
// b (or cb - 32): bits 0-1 the button (0 left, 1 middle, 2 right), 4 shift,
// 8 meta, 16 control, 32 motion, 64 wheel, 128 extra buttons. x and y count
// from 1. A report with the motion bit is a move whatever the button; wheel
// and extra-button reports are ignored (nullopt), as is anything malformed.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/keyboard/input_source.h"

namespace varn {

// params: the text between "ESC [ <" and the final byte; final: 'M' or 'm'.
std::optional<MouseReport> parse_sgr_mouse(std::string_view params, char final);
// The three bytes after "ESC [ M".
std::optional<MouseReport> parse_x10_mouse(uint8_t cb, uint8_t cx, uint8_t cy);
// A whole report, either form, from its ESC on; nothing may follow it.
std::optional<MouseReport> parse_mouse_report(std::string_view bytes);

}  // namespace varn

// The record panel of the password browser: rows 2 to 6 inside the upper
// frame, eight captions (GREEN) and the current record's eight values
// (YELLOW), each value blank-padded to its field's width so that it covers
// the value shown before it. The password is never shown readable: one
// mask character for each character of unscramble_password(PASSWORD), blanks after.
#pragma once

#include <string>
#include <string_view>

namespace varn {

class Platform;

inline constexpr char kPasswordMask = '*';

// Writes the captions in the current colour.
void write_panel_captions(Platform& platform);
// Writes the current record's values in the current colour (blank values at
// the end of the table).
void write_panel_values(Platform& platform);

// The panel's form of a stored PASSWORD: a mask character per character of
// the readable password (cut to 7), blank-padded to 7.
std::string masked_password(std::string_view stored);

}  // namespace varn

// Small routines the screens share: filling a text out with blanks (PAD),
// centring a text on a row (CENTER1) and sounding a tone (TTONE).
#pragma once

#include <string>
#include <string_view>

#include "program/program.h"

namespace varn {

// STRING cut or blank-filled on the right to exactly LENGTH characters
// (none when LENGTH is not positive).
std::string PAD(std::string_view STRING, int LENGTH);

// Writes THESTRING on row PARM at column INT((80 - length) / 2) in the
// current colour; a text longer than 80 characters is written from column 0,
// cut to 80. Returns an empty text.
std::string CENTER1(Program& program, std::string_view THESTRING, int PARM);

// Sounds TN Hz for DUR ticks of 1/18.2 s (below 20 Hz: silence for the
// duration). Returns an empty text.
std::string TTONE(Program& program, int TN, double DUR);

}  // namespace varn

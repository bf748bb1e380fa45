// Small routines the screens share: filling a text out with blanks (PAD),
// centring a text on a row (CENTER1) and sounding a tone (TTONE).
#pragma once

#include <string>
#include <string_view>

#include "session/program.h"

namespace varn {

// The text cut or blank-filled on the right to exactly length characters
// (none when length is not positive).
std::string PAD(std::string_view text, int length);

// Writes the text on the row at column INT((80 - length) / 2) in the
// current colour; a text longer than 80 characters is written from column 0,
// cut to 80.
void CENTER1(Program& program, std::string_view text, int row);

// Sounds hz for the given ticks of 1/18.2 s (below 20 Hz: silence for the
// duration).
void TTONE(Program& program, int hz, double ticks);

}  // namespace varn

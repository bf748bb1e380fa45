// Small routines the screens share: filling a text out with blanks (PAD),
// centring a text on a row (CENTER1) and sounding a tone (TTONE).
#pragma once

#include <string>
#include <string_view>

#include "platform/screen/screen.h"
#include "platform/tone/tone.h"

namespace varn {

// PAD: the text cut or blank-filled on the right to exactly length characters
// (none when length is not positive).
std::string pad_right(std::string_view text, int length);

// CENTER1: writes the text on the row at column INT((80 - length) / 2) in the
// current colour; a text longer than 80 characters is written from column 0,
// cut to 80.
void say_centred(Screen& screen, std::string_view text, int row);

// TTONE: sounds hz for the given ticks of 1/18.2 s (below 20 Hz: silence for the
// duration).
void sound_tone(ToneGenerator& tone, int hz, double ticks);

}  // namespace varn

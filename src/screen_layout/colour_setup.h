// COLORSET: gives the 18 colour variables their values at start-up, from the
// colour file COLORSET.DAT in the current directory when there is one, else
// from the built-in table for the display (colour or monochrome).
#pragma once

#include "platform/platform.h"
#include "session/theme.h"

namespace varn {

// Reads the colour file in work area 10 (opened as exclusive opening stands:
// the start-up runs this while it is still on), one field "X" + name per
// variable from the first record (blanks when it has none), then closes it
// and selects work area 1. A field the file lacks is the table service's
// "undefined identifier" run-time error.
void load_colours(Platform& platform, Theme& theme);

// The built-in tables: for a colour display, and for a monochrome one.
ColourVariables colour_table();
ColourVariables monochrome_table();

}  // namespace varn

// The key summaries that the context help shows before a note when F1 was
// pressed in one of the three standard input screens: the table browse
// (routine name containing "DBEDIT"), the memo editor ("MEMOEDIT") and the
// option box ("ACHOICE"), tested in that order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "session/colour_variables.h"

namespace varn {

class Screen;
class Theme;

struct SummaryLine {
  int row;
  int col;
  std::string ColourVariables::*colour;
  const char* text;
};

// The summary for a routine name; empty when none applies.
const std::vector<SummaryLine>& key_summary_for(std::string_view routine);

// Writes the summary's lines in order, then "   Press any key to
// continue...   " at row 24 in RBLINK; leaves the colour WHITE.
void show_key_summary(Screen& screen, const Theme& theme, const std::vector<SummaryLine>& summary);

}  // namespace varn

// check_colour_file: the colour file COLORSET.DAT in the root (when there is
// one): the table as check_table reads it, a text field X<name> for each of
// the 18 colour variables, and each colour text of the first record one that
// the colour reader takes in full. Reported, never repaired.
#pragma once

#include <string>
#include <string_view>

#include "check/finding.h"
#include "check/suite.h"

namespace varn::check {

void check_colour_file(const Suite& suite, Findings& findings);

// Why a colour text is not a colour specification ("" when it is): a
// character that names no colour or mark, or more than five slots.
std::string colour_text_problem(std::string_view text);

}  // namespace varn::check

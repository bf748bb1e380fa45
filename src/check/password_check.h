// check_password_tables: each selected module's VARNPAS.CFG (when present):
// the table as check_table reads it, the NAME and PASSWORD fields, at least
// one master record whose stored password can be matched at the prompt (a
// module nobody can sign in to is an error), and user names stored more
// than once (a warning).
#pragma once

#include <string_view>

#include "check/finding.h"
#include "check/suite.h"

namespace varn::check {

void check_password_tables(const Suite& suite, Findings& findings);

// True iff the stored PASSWORD field can be matched at the prompt: some
// typed password scrambles to it once trimmed. Blank never matches.
bool stored_password_matchable(std::string_view stored);

}  // namespace varn::check

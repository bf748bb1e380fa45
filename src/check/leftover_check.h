// check_leftovers: temporaries that killed stations left in the suite's
// directories (the root, \VARN\ and each selected module's directory, as
// Suite opened them: none reached through a link that is not followed): files
// built under a temporary name (*.$$T: tables, memo files, indexes and
// password tables under construction), VARN.DAT rewrites (VARN.DAT.??????)
// and the structure table VARNPAS.$$$. One counts as left over only when it
// is stale as TempFile::is_stale tells it: older than a live creator's
// grace and locked by nobody. --repair removes it.
#pragma once

#include <string_view>

#include "check/finding.h"
#include "check/suite.h"

namespace varn::check {

void check_leftovers(const Suite& suite, Findings& findings);

// True iff the file name is one of the suite's temporary names.
bool temporary_name(std::string_view name);

}  // namespace varn::check

// run_checks: every check of the suite, in the order the report lists them.
// Only reads: nothing is locked, nothing written. The password tables and
// the help table are checked at once, in threads of their own (a large
// password table in parts side by side, the help index walked beside the
// scan of its table).
#pragma once

#include "check/finding.h"
#include "check/suite.h"

namespace varn::check {

void run_checks(const Suite& suite, Findings& findings);

}  // namespace varn::check

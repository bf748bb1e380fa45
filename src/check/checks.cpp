#include "check/checks.h"

#include "check/colour_check.h"
#include "check/help_check.h"
#include "check/leftover_check.h"
#include "check/password_check.h"

namespace varn::check {

void run_checks(const Suite& suite, Findings& findings) {
  check_password_tables(suite, findings);
  check_help_table(suite, findings);
  check_colour_file(suite, findings);
  check_leftovers(suite, findings);
}

}  // namespace varn::check

#include "check/checks.h"

#include <thread>

#include "check/colour_check.h"
#include "check/help_check.h"
#include "check/leftover_check.h"
#include "check/mount_locks.h"
#include "check/password_check.h"
#include "check/sharing_check.h"

namespace varn::check {

void run_checks(const Suite& suite, Findings& findings) {
  // The password tables and the help table are the large files: they are
  // read side by side, each check with findings of its own, which are then
  // listed in the order below whichever ends first.
  Findings help;
  std::thread help_check([&] { check_help_table(suite, help); });
  check_password_tables(suite, findings);
  help_check.join();
  for (Finding& f : help.list()) findings.add(std::move(f));
  check_colour_file(suite, findings);
  check_leftovers(suite, findings);
  check_sharing(suite, findings);
  check_mount_locks(suite, findings);
}

}  // namespace varn::check

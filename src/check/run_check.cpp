/*
 * Runs the checker from command line to exit status. Findings gathered while the suite is opened
 * and checked go into one list, which repair_findings then marks and the report prints. After
 * repairs the suite is opened and checked again, and that second count of errors decides the exit
 * status.
 */
#include "check/run_check.h"

#include <unistd.h>

#include <filesystem>
#include <string>

#include "check/checks.h"
#include "check/options.h"
#include "check/repair.h"
#include "check/report.h"
#include "check/suite.h"
#include "platform/command_line/command_options.h"
#include "build_info.h"

namespace varn::check {

int run_check(int argc, char** argv, char** environment, FILE* out, FILE* err) {
  ParsedOptions parsed = parse_options(argc, argv);
  if (!parsed.error.empty()) {
    std::fputs(usage_error_text("varnpas-check", parsed.error).c_str(), err);
    return kExitCannotRun;
  }
  const Options& options = parsed.options;
  if (options.help) {
    std::fputs(usage_text().c_str(), out);
    return kExitSound;
  }
  if (options.version) {
    std::fprintf(out, "varnpas-check %s\n", build_info::kVersion);
    return kExitSound;
  }

  // With an error code current_path returns an empty path on failure instead of throwing.
  std::error_code ignored;
  Findings findings;
  Result<Suite> suite = open_suite(options, std::filesystem::current_path(ignored), environment, findings);
  if (!suite) {
    std::fprintf(err, "varnpas-check: %s\n", suite.status().message().c_str());
    return kExitCannotRun;
  }
  run_checks(*suite, findings);

  ReportContext context;
  context.drive = suite->settings.drive;
  context.errors_left = findings.count(Severity::error);
  bool repairable = false;
  for (const Finding& f : findings.list()) repairable = repairable || f.repairable();
  // With --repair but nothing repairable, repair_run stays false and the report reads as a plain
  // check.
  if (options.repair && repairable) {
    repair_findings(findings, !options.quiet && ::isatty(::fileno(err)) ? err : nullptr);
    context.repair_run = true;
    // What is left: the suite checked again from the start.
    Findings after;
    // The second pass fills its own list, so the report still shows the first findings with their
    // marks: 3 errors with 2 repaired print three lines, "1 left after repair", and exit with
    // kExitProblems.
    Result<Suite> again = open_suite(options, std::filesystem::current_path(ignored), environment, after);
    if (again) run_checks(*again, after);
    context.errors_left = after.count(Severity::error);
  }
  if (options.json) {
    print_json(findings, context, out);
  } else if (!options.quiet) {
    print_text(findings, context, out);
  }
  return context.errors_left > 0 ? kExitProblems : kExitSound;
}

}  // namespace varn::check

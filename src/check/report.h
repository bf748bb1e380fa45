// The checker's output: one line per finding for people, or one JSON
// document for monitoring.
//
//   \VARNPOS\VARNPAS.CFG (/srv/varn/VARNPOS/VARNPAS.CFG): error: <what>; --repair would <do>
//
// After --repair the tail says "repaired: <what was done>" or
// "not repaired: <why>".
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

#include "check/finding.h"

namespace varn::check {

struct ReportContext {
  std::filesystem::path drive;
  bool repair_run = false;  // repairs were attempted
  int errors_left = 0;      // errors still there after the run
};

// The line for one finding, without its newline.
std::string finding_line(const Finding& finding, bool repair_run);
// Every finding's line, then a summary line.
void print_text(const Findings& findings, const ReportContext& context, FILE* out);
// With --json and --quiet together the JSON is printed, and nothing else.
// One JSON document: {"drive", "repair", "errors", "warnings", "errors_left", "findings": [...]};
// each finding has file, path, kind, severity, message, repair, repairable,
// repaired and, when a repair was refused, outcome.
void print_json(const Findings& findings, const ReportContext& context, FILE* out);

}  // namespace varn::check

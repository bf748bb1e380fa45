/*
 * Turns a check's findings into text for people or one JSON document. print_text writes a line for
 * each finding through finding_line and closes with a summary; print_json builds its whole
 * document first and writes it in one call. Both count errors and warnings from the findings as
 * first made, but take the number left after a repair from the context, because it comes from a
 * second check.
 */
#include "check/report.h"

#include "suite/shown_text.h"

namespace varn::check {

namespace {

const char* severity_name(Severity s) { return s == Severity::error ? "error" : "warning"; }

}  // namespace

std::string finding_line(const Finding& f, bool repair_run) {
  // The DOS name is the suite's (code page 437); the rest is UTF-8 text
  // into which table bytes went through table_text.
  std::string line = f.file.host.string() + "): " + severity_name(f.severity) + ": " + f.message;
  // A finding with no repair gets no tail, even in a repair run. After a repair the text in repair
  // can also carry the backup's name, which repair_findings appends.
  if (f.repairable()) {
    if (!repair_run) line += "; --repair would " + f.repair;
    else if (f.repaired) line += "; repaired: " + f.repair;
    else line += "; not repaired: " + (f.outcome.empty() ? std::string("not attempted") : f.outcome);
  }
  // The opening parenthesis is added here and its partner stands at the start of line, so the DOS
  // name goes through table_text alone and the rest through printable_text.
  return table_text(f.file.dos) + " (" + printable_text(line);
}

void print_text(const Findings& findings, const ReportContext& context, FILE* out) {
  for (const Finding& f : findings.list()) {
    std::fprintf(out, "%s\n", finding_line(f, context.repair_run).c_str());
  }
  const int errors = findings.count(Severity::error);
  const int warnings = findings.count(Severity::warning);
  std::string summary = "varnpas-check: " + printable_text(context.drive.string()) + ": ";
  // Warnings alone are no problem: 0 errors and 2 warnings give "no problems found, 2 warnings",
  // while 1 error and 0 warnings give "1 problem, 0 warnings".
  if (errors == 0) {
    summary += "no problems found";
    if (warnings > 0) summary += ", " + std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings");
  } else {
    summary += std::to_string(errors) + (errors == 1 ? " problem, " : " problems, ") +
               std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings");
    if (context.repair_run) summary += "; " + std::to_string(context.errors_left) + " left after repair";
  }
  std::fprintf(out, "%s\n", summary.c_str());
}

void print_json(const Findings& findings, const ReportContext& context, FILE* out) {
  std::string doc = "{\"drive\":" + json_string(context.drive.string()) +
                    ",\"repair\":" + (context.repair_run ? "true" : "false") +
                    ",\"errors\":" + std::to_string(findings.count(Severity::error)) +
                    ",\"warnings\":" + std::to_string(findings.count(Severity::warning)) +
                    ",\"errors_left\":" + std::to_string(context.errors_left) + ",\"findings\":[";
  bool first = true;
  for (const Finding& f : findings.list()) {
    if (!first) doc += ",";
    first = false;
    // severity_name returns one of two plain words, so it is quoted by hand; json_string brings
    // the quotes of the other texts.
    doc += "\n{\"file\":" + json_string(table_text(f.file.dos)) + ",\"path\":" + json_string(f.file.host.string()) +
           ",\"kind\":" + json_string(f.kind) + ",\"severity\":\"" + severity_name(f.severity) +
           "\",\"message\":" + json_string(f.message) + ",\"repair\":" + json_string(f.repair) +
           ",\"repairable\":" + (f.repairable() ? "true" : "false") +
           ",\"repaired\":" + (f.repaired ? "true" : "false");
    // Readers must take outcome as optional: it is there just for a repair that was tried or
    // refused and did not succeed.
    if (context.repair_run && f.repairable() && !f.repaired) doc += ",\"outcome\":" + json_string(f.outcome);
    doc += "}";
  }
  doc += "]}\n";
  std::fputs(doc.c_str(), out);
}

}  // namespace varn::check

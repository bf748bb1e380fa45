/*
 * Turns the findings into text lines or one JSON document. Both printers only read the findings
 * and the context, so repairs and the second count of errors must be finished before either is
 * called. The text form builds each line with finding_line and ends with a summary; the JSON form
 * passes the findings' own strings through json_string.
 */
#include "check/report.h"

namespace varn::check {

namespace {

const char* severity_name(Severity s) { return s == Severity::error ? "error" : "warning"; }

}  // namespace

std::string finding_line(const Finding& f, bool repair_run) {
  std::string line = f.file.dos + " (" + f.file.host.string() + "): " + severity_name(f.severity) +
                     ": " + f.message;
  // A finding with nothing to repair ends here; for the others the tail depends on whether repairs
  // were attempted.
  if (!f.repairable()) return line;
  if (!repair_run) return line + "; --repair would " + f.repair;
  if (f.repaired) return line + "; repaired: " + f.repair;
  return line + "; not repaired: " + (f.outcome.empty() ? std::string("not attempted") : f.outcome);
}

void print_text(const Findings& findings, const ReportContext& context, FILE* out) {
  for (const Finding& f : findings.list()) {
    std::fprintf(out, "%s\n", finding_line(f, context.repair_run).c_str());
  }
  const int errors = findings.count(Severity::error);
  const int warnings = findings.count(Severity::warning);
  std::string summary = "varnpas-check: " + context.drive.string() + ": ";
  if (errors == 0) {
    summary += "no problems found";
    if (warnings > 0) summary += ", " + std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings");
  } else {
    summary += std::to_string(errors) + (errors == 1 ? " problem, " : " problems, ") +
               std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings");
    // errors counts the findings as first found, errors_left what a later check still found: three
    // errors of which two went read "3 problems, 0 warnings; 1 left after repair".
    if (context.repair_run) summary += "; " + std::to_string(context.errors_left) + " left after repair";
  }
  std::fprintf(out, "%s\n", summary.c_str());
}

std::string json_string(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (char ch : bytes) {
    const unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c >= 0x7F) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        } else {
          out += ch;
        }
    }
  }
  return out + "\"";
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
    doc += "\n{\"file\":" + json_string(f.file.dos) + ",\"path\":" + json_string(f.file.host.string()) +
           ",\"kind\":" + json_string(f.kind) + ",\"severity\":\"" + severity_name(f.severity) +
           "\",\"message\":" + json_string(f.message) + ",\"repair\":" + json_string(f.repair) +
           ",\"repairable\":" + (f.repairable() ? "true" : "false") +
           ",\"repaired\":" + (f.repaired ? "true" : "false");
    // Written only for a repair that was attempted and not done. It may be an empty string, where
    // the text form says "not attempted".
    if (context.repair_run && f.repairable() && !f.repaired) doc += ",\"outcome\":" + json_string(f.outcome);
    doc += "}";
  }
  doc += "]}\n";
  std::fputs(doc.c_str(), out);
}

}  // namespace varn::check

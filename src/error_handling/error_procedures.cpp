#include "error_handling/error_procedures.h"

#include <cstring>
#include <memory>

#include "error_handling/fatal_error_screen.h"
#include "platform/platform.h"
#include "session/error_report.h"
#include "session/subsystems.h"
#include "session/theme.h"

namespace varn {

namespace {

// "Proc NAME line N, description"
std::string proc_line(const RuntimeError& e) {
  return "Proc " + e.procedure + " line " + std::to_string(e.line) + ", " + e.description;
}

// The screen's form of a failed read or write: the whole line when it fits
// the error screen, else with the file's name without its directory, else
// without the routine and line (which the log still has).
std::string fitted(const RuntimeError& e, const std::string& detail, const std::string& whole) {
  const size_t colon = detail.find(": ");
  if (colon == std::string::npos) return whole;
  const std::string file = detail.substr(0, colon);
  const size_t base = file.find_last_of("\\:");
  const std::string short_detail =
      (base == std::string::npos ? file : file.substr(base + 1)) + detail.substr(colon);
  for (const std::string& text : {whole, proc_line(e) + " " + short_detail, e.description + " " + short_detail})
    if (kShownPrefix.size() + text.size() <= kShownWidth) return text;
  return e.description + " " + short_detail;
}

// The program's answers: each kind of error to its procedure.
class ProgramErrorPolicy final : public ErrorPolicy {
 public:
  ProgramErrorPolicy(Platform& platform, const Theme& theme, ErrorReport& report,
                     const Subsystems& subsystems)
      : p_(platform), theme_(theme), report_(report), subsystems_(subsystems) {}

  ErrorReply expression_fault(const RuntimeError& e) override { return answer_expression_fault(e); }
  ErrorReply undefined_name(const RuntimeError& e) override { return answer_undefined_name(e); }
  ErrorReply misc_fault(const RuntimeError& e) override { return answer_misc_fault(e); }
  ErrorReply open_failure(const RuntimeError& e) override { return answer_open_failure(e); }
  ErrorReply database_fault(const RuntimeError& e) override { return answer_database_fault(e); }
  ErrorReply printer_failure(const RuntimeError& e) override {
    return ErrorReply::retry_if(ask_after_printer_failure(p_, subsystems_, e.procedure, e.line));
  }

 private:
  // EXPR_ERROR
  ErrorReply answer_expression_fault(const RuntimeError& e) {
    Routine routine(p_.routines, "EXPR_ERROR");
    if (e.description.rfind("zero divide", 0) == 0) {
      if (e.model.find('%') != std::string::npos)
        return ErrorReply::substitute(e.operands.empty() ? Value{} : e.operands.front());
      return ErrorReply::substitute(0.0);
    }
    show_fatal_error(p_, theme_, report_, proc_line(e));
  }

  // UNDEF_ERROR
  ErrorReply answer_undefined_name(const RuntimeError& e) {
    Routine routine(p_.routines, "UNDEF_ERROR");
    show_fatal_error(p_, theme_, report_, proc_line(e) + " " + e.name);
  }

  // MISC_ERROR
  ErrorReply answer_misc_fault(const RuntimeError& e) {
    Routine routine(p_.routines, "MISC_ERROR");
    show_fatal_error(p_, theme_, report_, proc_line(e));
  }

  // OPEN_ERROR
  ErrorReply answer_open_failure(const RuntimeError& e) {
    Routine routine(p_.routines, "OPEN_ERROR");
    // A table another station holds: the routine that opened it tests the
    // network-error flag itself.
    if (p_.tables.neterr() && e.model == "USE") return ErrorReply::skip();
    // The screen's form gives the code; the log and stderr add the system's
    // reason, as they do for a failed write.
    const int code = p_.errors.last_os_error();
    const std::string shown = proc_line(e) + " " + e.file + " (" + std::to_string(code) + ")";
    show_fatal_error(p_, theme_, report_, code == 0 ? shown : shown + ": " + std::strerror(code),
                     shown);
  }

  // DB_ERROR
  ErrorReply answer_database_fault(const RuntimeError& e) {
    Routine routine(p_.routines, "DB_ERROR");
    // A failed read or write names the file and the system's cause.
    const std::string detail = e.file.empty() ? std::string() : ErrorDispatch::file_and_cause(e);
    const std::string whole = proc_line(e) + (detail.empty() ? "" : " " + detail);
    show_fatal_error(p_, theme_, report_, whole, fitted(e, detail, whole));
  }

  Platform& p_;
  const Theme& theme_;
  ErrorReport& report_;
  const Subsystems& subsystems_;
};

// ERRORSYS: does nothing: the platform's start-up call.
void start_error_system() {}

}  // namespace

void register_error_procedures(Platform& platform, const Theme& theme, ErrorReport& report,
                               const Subsystems& subsystems) {
  start_error_system();
  platform.errors.set_policy(
      std::make_unique<ProgramErrorPolicy>(platform, theme, report, subsystems));
}

}  // namespace varn

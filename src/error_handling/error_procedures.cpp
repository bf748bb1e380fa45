#include "error_handling/error_procedures.h"

#include <cmath>
#include <cstring>

#include "error_handling/show_err.h"
#include "program/program.h"

namespace varn {

namespace {

// The argument at index as text; absent arguments are empty.
std::string text_at(const std::vector<Value>& args, size_t index) {
  if (index >= args.size()) return {};
  const Value& v = args[index];
  if (is_text(v)) return std::get<std::string>(v);
  if (is_number(v)) return std::to_string(std::llround(std::get<double>(v)));
  return display_text(v);
}

// "Proc NAME line N, description"
std::string proc_line(const std::vector<Value>& args) {
  return "Proc " + text_at(args, 0) + " line " + text_at(args, 1) + ", " + text_at(args, 2);
}

}  // namespace

void ERRORSYS(Program&) {}

Value EXPR_ERROR(Program& program, const std::vector<Value>& args) {
  Routine routine(program.platform.routines, "EXPR_ERROR");
  if (text_at(args, 2).rfind("zero divide", 0) == 0) {
    if (text_at(args, 3).find('%') != std::string::npos) return args.size() > 4 ? args[4] : Value{};
    return 0.0;
  }
  SHOW_ERR(program, proc_line(args));
}

Value UNDEF_ERROR(Program& program, const std::vector<Value>& args) {
  Routine routine(program.platform.routines, "UNDEF_ERROR");
  SHOW_ERR(program, proc_line(args) + " " + text_at(args, 4));
}

Value MISC_ERROR(Program& program, const std::vector<Value>& args) {
  Routine routine(program.platform.routines, "MISC_ERROR");
  SHOW_ERR(program, proc_line(args));
}

Value OPEN_ERROR(Program& program, const std::vector<Value>& args) {
  Platform& p = program.platform;
  Routine routine(p.routines, "OPEN_ERROR");
  // A table another station holds: the routine that opened it tests the
  // network-error flag itself.
  if (p.tables.neterr() && text_at(args, 3) == "USE") return false;
  // The screen's form gives the code; the log and stderr add the system's
  // reason, as they do for a failed write.
  const int code = p.errors.last_os_error();
  const std::string shown = proc_line(args) + " " + text_at(args, 4) + " (" + std::to_string(code) + ")";
  SHOW_ERR(program, code == 0 ? shown : shown + ": " + std::strerror(code), shown);
}

// The screen's form of a failed read or write: the whole line when it fits
// the error screen, else with the file's name without its directory, else
// without the routine and line (which the log still has).
std::string fitted(const std::vector<Value>& args, const std::string& whole) {
  const std::string detail = text_at(args, 3);
  const size_t colon = detail.find(": ");
  if (colon == std::string::npos) return whole;
  const std::string file = detail.substr(0, colon);
  const size_t base = file.find_last_of("\\:");
  const std::string short_detail =
      (base == std::string::npos ? file : file.substr(base + 1)) + detail.substr(colon);
  for (const std::string& text :
       {whole, proc_line(args) + " " + short_detail, text_at(args, 2) + " " + short_detail})
    if (kShownPrefix.size() + text.size() <= kShownWidth) return text;
  return text_at(args, 2) + " " + short_detail;
}

Value DB_ERROR(Program& program, const std::vector<Value>& args) {
  Routine routine(program.platform.routines, "DB_ERROR");
  // A failed read or write names the file and the system's cause.
  const std::string detail = text_at(args, 3);
  const std::string whole = proc_line(args) + (detail.empty() ? "" : " " + detail);
  SHOW_ERR(program, whole, fitted(args, whole));
}

void register_error_procedures(Program& program) {
  ErrorDispatch& errors = program.platform.errors;
  Program* prog = &program;
  auto procedure = [prog](Value (*handler)(Program&, const std::vector<Value>&)) {
    return [prog, handler](const std::vector<Value>& args) { return handler(*prog, args); };
  };
  errors.register_procedure("ERRORSYS", [prog](const std::vector<Value>&) {
    ERRORSYS(*prog);
    return Value{};
  });
  errors.register_procedure("EXPR_ERROR", procedure(EXPR_ERROR));
  errors.register_procedure("UNDEF_ERROR", procedure(UNDEF_ERROR));
  errors.register_procedure("MISC_ERROR", procedure(MISC_ERROR));
  errors.register_procedure("OPEN_ERROR", procedure(OPEN_ERROR));
  errors.register_procedure("DB_ERROR", procedure(DB_ERROR));
  errors.register_procedure("PRINT_ERROR", [prog](const std::vector<Value>& args) {
    int line = args.size() > 1 && is_number(args[1])
                   ? static_cast<int>(std::llround(std::get<double>(args[1])))
                   : 0;
    return Value(PRINT_ERROR(*prog, text_at(args, 0), line));
  });
}

}  // namespace varn

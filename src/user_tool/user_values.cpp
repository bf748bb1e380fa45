#include "user_tool/user_values.h"

#include "platform/settings/settings.h"
#include "platform/values/ascii_text.h"
#include "suite/password_rules.h"

namespace varn::user_tool {

namespace {

// Typed text no longer than the field; what names the value in a refusal.
Result<std::string> field_text(const std::string& what, const std::string& utf8, int width) {
  Result<std::string> text = typed_text_from_utf8(utf8);
  if (!text) return Status::invalid(what + " " + text.status().message());
  if (static_cast<int>(text->size()) > width)
    return Status::invalid(what + " is longer than its field's " + std::to_string(width) +
                           " characters");
  return text;
}

}  // namespace

Result<std::string> user_name_value(const std::string& utf8, int width) {
  Result<std::string> name = field_text("the user name", utf8, width);
  if (name && trim_blanks(*name).empty()) return Status::invalid("the user name is blank");
  return name;
}

Result<std::string> password_value(const std::string& utf8, int stored_width) {
  Result<std::string> text = typed_text_from_utf8(utf8);
  // Neither the password nor its length is told.
  if (!text) return Status::invalid("the password " + text.status().message());
  if (trim_blanks(*text).empty()) return Status::invalid("the password is blank");
  const std::string reason = password_refusal(*text, stored_width);
  if (!reason.empty()) return Status::invalid(reason);
  return text;
}

Result<std::string> program_value(const std::string& utf8, int width) {
  Result<std::string> program = field_text("the program", ascii_upper(utf8), width);
  if (program && !program_field_valid(*program))
    return Status::invalid(
        "the program must be blank, or hold VARN and be longer than 5 characters");
  return program;
}

Result<std::string> free_text_value(const char* what, const std::string& utf8, int width) {
  return field_text(what, utf8, width);
}

}  // namespace varn::user_tool

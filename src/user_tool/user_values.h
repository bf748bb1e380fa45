// The values of a user record as the record form takes them, from the
// command line and standard input (UTF-8, as typed in the user's locale):
// each becomes code page 437 text that could have been typed in the form's
// field (settings.h: typed_text_from_utf8), no longer than the field, with
// the field's picture and check:
//
//   value     width                  picture    check
//   password  the table's PASSWORD,  (none)     not blank; not one that could never be
//             at most 7                          matched (the form's reason)
//   name      the table's NAME,      (none)     not blank
//             at most 30
//   program   8                      capitals   blank, or holds VARN and is longer than 5
//   exclude   20                     (none)
//   comment   40                     (none)
//
// A refused value is invalid, its message the reason (never the password).
#pragma once

#include <string>

#include "platform/errors/result.h"

namespace varn::user_tool {

Result<std::string> user_name_value(const std::string& utf8, int width);
Result<std::string> password_value(const std::string& utf8, int stored_width);
Result<std::string> program_value(const std::string& utf8, int width);
// exclude and comment: what names the field in a refusal.
Result<std::string> free_text_value(const char* what, const std::string& utf8, int width);

}  // namespace varn::user_tool

// The record form of the password browser's add and edit: the values of one
// password record as the user edits them, and the form that reads them.
//
//   field      at      width  picture    check (keeps the cursor in the field)
//   password   2,15    7      (masked)   not blank; a password that could
//                                         never be matched (one longer than
//                                         the table's PASSWORD field among
//                                         them) is refused with its reason
//                                         on row 24
//   name       3,15    30                 not blank
//   program    4,15    8      !!!!!!!!   blank, or holds VARN and is longer
//                                         than 5 once trimmed
//   exclude    5,15    20     @S20
//   comment    6,15    40
//
// The date, the last date and the last time are shown at 2,70, 3,70 and 4,70
// as input fields but cannot be changed.
#pragma once

#include <string>

#include "platform/values/value.h"
#include "suite/password_rules.h"

namespace varn {

class Platform;
class Theme;

struct RecordForm {
  std::string password;  // readable, 7 wide
  std::string name;      // 30
  Value date;            // as read (a Date for a standard table)
  Value last_date;
  Value last_time;       // text hh:mm:ss
  std::string program;   // 8
  std::string exclude;   // 20
  std::string comment;   // 40
};

// The values of a new record: blanks, today's date twice, the time now.
RecordForm blank_record_form(Platform& platform);
// The values of the current record.
RecordForm current_record_form(Platform& platform);

// Shows the three fixed values, then reads the five fields as one form.
// Returns true iff the form was not abandoned and neither the password nor
// the name is blank.
bool read_record_form(Platform& platform, const Theme& theme, RecordForm& form);

// The width of the open table's PASSWORD field, at most the form's 7.
int stored_password_width(Platform& platform);

}  // namespace varn

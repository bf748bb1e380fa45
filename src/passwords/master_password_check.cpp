#include "passwords/master_password_check.h"

#include "platform/platform.h"
#include "platform/values/ascii_text.h"
#include "suite/password_scrambling.h"
#include "suite/password_table.h"

namespace varn {

bool master_password_matches(Platform& platform, const std::string& typed) {
  Routine routine(platform.routines, "F_GETPAS");
  db::WorkAreas& tables = platform.tables;

  const int name_field = tables.field_index("NAME");
  const int password_field = tables.field_index("PASSWORD");
  if (name_field < 0 || password_field < 0) {
    // Reading the missing field raises the error a record scan would meet.
    tables.get(name_field < 0 ? "NAME" : "PASSWORD");
    return false;
  }

  // unscramble_password(trim(stored)) == trim(typed) holds exactly when trim(stored) ==
  // scramble_password(typed), since the shift is a bijection position by position;
  // comparing against the scrambled form scans without building a value
  // per record.
  const std::string wanted = scramble_password(typed);
  const bool blank = wanted.empty();
  // Few records are masters: the name is the cheaper test and comes first.
  tables.locate([&](const db::RecordView& record) {
    return !blank && names_master(record.raw(name_field)) &&
           trim_blanks(record.raw(password_field)) == wanted;
  });
  // A record found has a PASSWORD equal to a non-blank scrambled form, so
  // it is never blank.
  return tables.found();
}

}  // namespace varn

// The fields varnpas reads and writes in the suite's tables, with the type
// and width it needs of each and what happens when a table does not give
// them: a missing field or one of another type ends the program's work on
// that table on the error screen, a text field narrower than the program
// writes cuts what it stores, and the help key's three parts must be
// exactly 10 wide (a wider or narrower one shifts the key, so every F1
// adds a new record and a saved note is never found again).
#pragma once

#include <span>
#include <string>

#include "check/finding.h"
#include "check/table_check.h"
#include "platform/db/field.h"

namespace varn::check {

struct FieldNeed {
  const char* name;
  db::FieldType type;
  int width;     // characters the program writes (0: any)
  bool exact;    // the width must be exactly that (a key part)
  Severity narrow_severity;  // of a text field narrower than width
  const char* missing;  // what happens without the field (or with another type)
  const char* narrow;   // what happens when it is too narrow (or, for exact, not that wide)
};

// VARNPAS.CFG's fields, as the record form and the sign-in use them.
std::span<const FieldNeed> password_table_fields();
// VARNHELP.DBF's fields, as the context help uses them.
std::span<const FieldNeed> help_table_fields();

// Adds a finding (of kind) for each field of needs that the table lacks or
// gives in another type or width. True iff every field whose lack is an
// error for the rest of the check (the first `vital` of needs) is there
// with its type.
bool check_fields(const CheckedTable& table, std::span<const FieldNeed> needs, size_t vital,
                  const std::string& kind, Findings& findings);

}  // namespace varn::check

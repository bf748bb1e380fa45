// Structure tables: the tables of CREATE and CREATE FROM, one record per
// field of a table to be made.
//
//   FIELD_NAME C10   the field's name
//   FIELD_TYPE C1    C D N L M
//   FIELD_LEN  N3    its length
//   FIELD_DEC  N3    decimals (blank means 0)
#pragma once

#include <vector>

#include "platform/db/dbf_table.h"
#include "platform/db/field.h"
#include "platform/errors/result.h"

namespace varn::db {

// The four fields of a structure table.
std::vector<FieldSpec> structure_fields();

// The field list a structure table describes, every record in order
// (marked records too). Names are taken in capitals; dates, logicals and
// memos get their fixed lengths. invalid Status when the table lacks one of
// the four fields or a record names no valid field.
Result<std::vector<FieldSpec>> read_structure(const DbfTable& table);

// Field lists as CREATE takes them: names in capitals, fixed lengths for
// D (8), L (1) and M (10), decimals only for N.
std::vector<FieldSpec> normalized(std::vector<FieldSpec> fields);

}  // namespace varn::db

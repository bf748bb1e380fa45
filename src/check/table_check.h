// check_table: a DBF table of the suite, its header against its file (record
// count, header and record lengths, field descriptors, end mark), read
// without any lock so that no station is hindered.
#pragma once

#include <memory>
#include <optional>

#include "check/finding.h"
#include "check/table_shape.h"
#include "platform/db/dbf_table.h"

namespace varn::check {

struct CheckedTable {
  CheckedFile file;
  TableShape shape;
  std::unique_ptr<db::DbfTable> table;  // open for reading, no lock held
  // The records a station reads: those counted that the file holds.
  uint32_t readable_records() const {
    return std::min(shape.whole_records, shape.header.record_count);
  }
  // The index of a field by name, or -1.
  int field(std::string_view name) const;
};

// Adds the table's findings; nullopt when it cannot be read through (a
// damaged header, no file): the finding says so. kind names the file's role
// in findings ("password-table", "help-table", "colour-table").
std::optional<CheckedTable> check_table(const CheckedFile& file, const std::string& kind,
                                        Findings& findings);

}  // namespace varn::check

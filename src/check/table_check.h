// check_table: a DBF table of the suite, its header against its file (record
// count, header and record lengths, field descriptors, end mark), read
// without any lock so that no station is hindered, and only when a regular
// file stands at its name (OpenedFile): a link or anything else there is
// reported and not read.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "check/finding.h"
#include "check/opened_file.h"
#include "check/table_shape.h"
#include "platform/db/dbf_table.h"

namespace varn::check {

struct CheckedTable {
  CheckedFile file;
  OpenedFile opened;  // the file as opened: table reads it through its descriptor
  TableShape shape;
  std::unique_ptr<db::DbfTable> table;  // open for reading, no lock held
  // The records a station reads: those counted that the file holds.
  uint32_t readable_records() const {
    return std::min(shape.whole_records, shape.header.record_count);
  }
  // The index of a field by name, or -1.
  int field(std::string_view name) const;
  // A status's text with the file's host path in it.
  std::string told(const Status& s) const { return with_host_path(s.to_string(), opened, file); }
};

// How a table is named in findings: its kind ("password-table",
// "help-table", "colour-file"), the words for it ("the table") and the
// fields a record must fill to be counted by a repair of its count.
struct TableRole {
  std::string kind;
  std::string what = "the table";
  std::vector<std::string> needed;
};

// Adds the table's findings; nullopt when it cannot be read through (a
// damaged header, no regular file; nothing is said of a file that is not
// there).
std::optional<CheckedTable> check_table(const CheckedFile& file, const TableRole& role, Findings& findings);

}  // namespace varn::check

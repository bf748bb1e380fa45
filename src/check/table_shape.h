// TableShape: a DBF table's header against the file that holds it: how many
// whole records the file holds after the header, whether the count agrees,
// and what lies after the last counted record.
//
// A file holds header_length bytes of header, record_count records and an
// end mark 0x1A. Records past the count (each starting with a deletion byte,
// blank or "*") are records an interrupted writer left uncounted: an append
// writes the record before the count, so that is the normal state of an
// append cut off (the stations do not see them), not damage. A count above
// the records the file holds, a tail too short for a record or of other
// bytes (a partial record), or no end mark are damage.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "platform/db/dbf_header.h"
#include "platform/errors/result.h"

namespace varn::check {

struct TableShape {
  db::DbfHeader header;
  uint64_t file_size = 0;
  // Records the file holds in full: those counted (when the file holds
  // them) and the uncounted ones after them.
  uint32_t whole_records = 0;
  uint64_t tail_bytes = 0;  // after the whole records
  bool end_mark = false;    // the tail is exactly the end mark 0x1A

  // Where the records seem to lie when the header length is off: the
  // first byte of the first record as the field descriptors and the file
  // size place it (0 when the header length puts them right).
  uint64_t shifted_start = 0;

  // True iff the count, the records and the end mark agree.
  bool sound() const { return whole_records == header.record_count && end_mark; }
  // True iff only records past the count stand in the way of sound().
  bool only_uncounted() const { return whole_records > header.record_count && end_mark; }
  // The bytes the table should have: header, whole records, end mark.
  uint64_t sound_size() const {
    return header.header_length + static_cast<uint64_t>(whole_records) * header.record_length + 1;
  }
};

// Reads the header and the file's size through fd (open for reading) and
// works out the shape. corruption when the header itself is damaged.
Result<TableShape> read_table_shape(int fd, const std::filesystem::path& file);

// The finding's words for a shape that is not sound ("" when it is).
std::string shape_problem(const TableShape& shape);
std::string shape_repair(const TableShape& shape, std::span<const std::string> needed);

// How many of the records past the count, from the first on, are whole and
// valid records that a writer completed: every field as its type stores it
// (a date of digits or blanks, a number, a logical letter, a memo block
// number) and none of the needed fields blank (with no needed fields: not
// every field blank). A repair counts those and cuts off the rest, so a
// blank or half-written record never becomes visible.
Result<uint32_t> complete_uncounted_records(int fd, const TableShape& shape,
                                            std::span<const std::string> needed,
                                            const std::filesystem::path& file);

}  // namespace varn::check

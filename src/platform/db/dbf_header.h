// DbfHeader: the header of a DBF table, level 3 (docs/formats.md, "DBF
// table"), decoded from and encoded to its stored bytes.
//
//   offset size  file header (little-endian)
//        0    1  version: 0x03, or 0x83 when a DBT memo file belongs to the table
//        1    3  last update: year - 1900, month, day
//        4    4  record count, marked records included
//        8    2  header length: where record 1 starts
//       10    2  record length, deletion byte included
//       12   20  reserved (written as zeros, never read)
//   32 + 32i     field descriptor i:
//        0   11  name, NUL-padded (read to the first NUL)
//       11    1  type C D N L M
//       12    4  field address (ignored; written as zeros)
//       16    1  length
//       17    1  decimals (for C: high byte of the length when that fits)
//       18   14  reserved (zeros)
//   32 + 32n     0x0D, then 0x00 (written: header length = 32 + 32n + 2)
//
// Readers take the start of the records from the header length; padded
// headers, headers without 0x0D and bytes after it are all normal. decode
// never trusts outside bytes: every inconsistency is a corruption Status.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/record_view.h"
#include "platform/errors/result.h"
#include "platform/values/date.h"

namespace varn::db {

struct DbfHeader {
  static constexpr int kFixedSize = 32;
  static constexpr int kDescriptorSize = 32;
  static constexpr char kTerminator = 0x0D;
  static constexpr char kEndOfFile = 0x1A;
  static constexpr uint8_t kVersionPlain = 0x03;
  static constexpr uint8_t kVersionMemo = 0x83;
  static constexpr int kMaxFields = 128;
  static constexpr int kMaxRecordLength = 4000;

  uint8_t version = kVersionPlain;
  int year = 0, month = 0, day = 0;  // last update; year in full (window: below 80 is 20xx)
  uint32_t record_count = 0;
  uint16_t header_length = 0;
  uint16_t record_length = 0;
  std::vector<FieldLayout> fields;  // offsets from the deletion byte

  bool has_memo_fields() const;
  // Byte offset of record recno (from 1) in the file.
  uint64_t record_offset(uint32_t recno) const {
    return header_length + static_cast<uint64_t>(recno - 1) * record_length;
  }

  // The fixed 32 bytes only (version, date, count, lengths); fields empty.
  // Pre: none; fewer than 32 bytes is a corruption.
  static Result<DbfHeader> decode_fixed(std::string_view bytes);
  // The whole header: the fixed part and the descriptors, checked against
  // each other. bytes may be longer than the header; shorter is a corruption.
  static Result<DbfHeader> decode(std::string_view bytes);
  // The record count against the file's size: corruption when the count
  // needs more records than the file holds.
  Status check_file_size(uint64_t file_size) const;

  // A valid field list for a new table: names (1..10 characters of letters,
  // digits and '_', starting with a letter), types and lengths within the
  // level-3 limits. invalid Status naming the first bad field otherwise.
  static Status validate(const std::vector<FieldSpec>& fields);
  // The header bytes of a new table (32 + 32n + 2). Pre: validate(fields) ok.
  static std::string encode(const std::vector<FieldSpec>& fields, Date updated,
                            uint32_t record_count = 0);
  // The three date bytes as written (year - 1900, month, day).
  static void encode_date(char* out, Date updated);
  // Field layouts (offsets) for a field list.
  static std::vector<FieldLayout> layout(const std::vector<FieldSpec>& fields);
};

}  // namespace varn::db

// The one writer of DBF tables for the tests and the benchmarks, with the
// header the table engine writes (db::DbfHeader::encode): a record's bytes
// from its values, a table's bytes whole, and a table of any size streamed
// to a file without being held whole.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/dbf_header.h"
#include "platform/db/field.h"
#include "platform/values/ascii_text.h"
#include "platform/values/date.h"

namespace varn::testing {

// The day the tables made here were last changed, unless a test says.
inline Date dbf_test_date() { return Date::from_ymd(2024, 5, 6); }

// A record: the deletion byte (' ', or '*' for a deleted one), then each
// value blank-padded or cut to its field's width (missing values blank).
inline std::string dbf_record(const std::vector<db::FieldSpec>& fields, const std::vector<std::string>& values,
                              char deletion = ' ') {
  std::string record(1, deletion);
  for (size_t i = 0; i < fields.size(); ++i) record += padded(i < values.size() ? values[i] : "", fields[i].length);
  return record;
}

// A table's bytes: the header for fields and records.size() records, the
// records as given (each its record's bytes, deletion byte first), 0x1A.
inline std::string dbf_table_bytes(const std::vector<db::FieldSpec>& fields, const std::vector<std::string>& records,
                                   Date updated = dbf_test_date()) {
  std::string bytes = db::DbfHeader::encode(fields, updated, static_cast<uint32_t>(records.size()));
  for (const std::string& r : records) bytes += r;
  return bytes + db::DbfHeader::kEndOfFile;
}

// A table of count records written to file as they are added, in blocks of
// about 1 MB: the header first, the end-of-file byte at finish().
//
//   DbfFileWriter out(file, fields, n, Date::from_ymd(2026, 12, 20));
//   for (...) out.add(record);
//   if (!out.finish()) ...
class DbfFileWriter {
 public:
  DbfFileWriter(const std::filesystem::path& file, const std::vector<db::FieldSpec>& fields, uint32_t count,
                Date updated = dbf_test_date())
      : out_(std::fopen(file.c_str(), "wb")), count_(count) {
    block_ = db::DbfHeader::encode(fields, updated, count);
  }
  ~DbfFileWriter() {
    if (out_) std::fclose(out_);
  }
  DbfFileWriter(const DbfFileWriter&) = delete;
  DbfFileWriter& operator=(const DbfFileWriter&) = delete;

  void add(std::string_view record) {
    block_ += record;
    ++added_;
    if (block_.size() >= kBlock) flush();
  }
  // True iff the file could be made, every write went through and the
  // records added were the count the header gives.
  bool finish() {
    block_ += db::DbfHeader::kEndOfFile;
    flush();
    const bool closed = out_ && std::fclose(out_) == 0;
    out_ = nullptr;
    return closed && ok_ && added_ == count_;
  }

 private:
  static constexpr size_t kBlock = 1 << 20;
  void flush() {
    ok_ = ok_ && out_ && std::fwrite(block_.data(), 1, block_.size(), out_) == block_.size();
    block_.clear();
  }

  std::FILE* out_;
  uint32_t count_;
  uint32_t added_ = 0;
  bool ok_ = true;
  std::string block_;
};

}  // namespace varn::testing

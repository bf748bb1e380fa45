/*
 * Measures a table file and puts its faults into words. read_table_shape decodes the header, works
 * out from the file size how many whole records there are, and notes what follows them.
 * shape_problem and shape_repair both word that one result, so a finding's message and its repair
 * agree. Everything is read with pread at given offsets, so the descriptor's position plays no
 * part and the same one can be read again.
 */
#include "check/table_shape.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace varn::check {

namespace {

// The end of the file is no error: got is then less than count, and the caller must look at it.
Status pread_all(int fd, char* out, size_t count, uint64_t at, size_t& got,
                 const std::filesystem::path& file) {
  got = 0;
  while (got < count) {
    const ssize_t n = ::pread(fd, out + got, count - got, static_cast<off_t>(at + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Status::io_error(file.string(), errno, "read failed");
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return Status::ok();
}

std::string plural(uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

Result<TableShape> read_table_shape(int fd, const std::filesystem::path& file) {
  std::vector<char> fixed(db::DbfHeader::kFixedSize);
  size_t got = 0;
  Status s = pread_all(fd, fixed.data(), fixed.size(), 0, got, file);
  if (!s) return s;
  auto head = db::DbfHeader::decode_fixed(std::string_view(fixed.data(), got));
  if (!head) return Status::corruption(head.status().message(), file.string());
  // The fixed part is read first because it tells how long the whole header is.
  std::string bytes(static_cast<size_t>(head->header_length) + 1, '\0');
  s = pread_all(fd, bytes.data(), bytes.size(), 0, got, file);
  if (!s) return s;
  // Cut to what was read, so that decode does not take the zero filling of a short file for header
  // bytes.
  bytes.resize(got);
  auto header = db::DbfHeader::decode(bytes);
  if (!header) return Status::corruption(header.status().message(), file.string());
  struct stat st {};
  // The size is taken after the header and without a lock, so an append in between can make a
  // sound table look unsound for a moment.
  if (::fstat(fd, &st) != 0) return Status::io_error(file.string(), errno, "stat failed");

  TableShape shape;
  shape.header = std::move(*header);
  shape.file_size = static_cast<uint64_t>(st.st_size);
  const uint64_t length = shape.header.record_length;
  const uint64_t data = shape.file_size > shape.header.header_length
                            ? shape.file_size - shape.header.header_length
                            : 0;
  const uint64_t in_file = std::min<uint64_t>(data / length, UINT32_MAX);
  // The header's count is believed as far as the file reaches. Header 98 bytes, records of 20,
  // count 2 and a file of 159 bytes: data is 61, in_file 3, and whole starts at 2 with the third
  // record still to be probed.
  uint32_t whole = static_cast<uint32_t>(std::min<uint64_t>(in_file, shape.header.record_count));
  // Past the count, a record counts only when it starts as records do; the
  // end mark 0x1A never does.
  std::vector<char> block(64 * 1024 / length * length + length);
  while (whole < in_file) {
    const uint64_t at = shape.header.record_offset(whole + 1);
    // block has room for at least one record; with records of 100 bytes it takes 656 at a time.
    const size_t want = static_cast<size_t>(std::min<uint64_t>(block.size() / length, in_file - whole));
    s = pread_all(fd, block.data(), want * length, at, got, file);
    if (!s) return s;
    size_t i = 0;
    for (; i < got / length; ++i) {
      const char mark = block[i * length];
      if (mark != ' ' && mark != '*') break;
    }
    whole += static_cast<uint32_t>(i);
    // Stops at the first record that does not start as one, and also when the read came up short,
    // which would otherwise repeat without end.
    if (i < want) break;
  }
  shape.whole_records = whole;
  shape.tail_bytes = data - static_cast<uint64_t>(whole) * length;
  // Only a tail of exactly one byte can be the end mark. In the example above, a third record that
  // is accepted leaves one byte, at offset 158.
  if (shape.tail_bytes == 1) {
    char mark = 0;
    s = pread_all(fd, &mark, 1, shape.file_size - 1, got, file);
    if (!s) return s;
    shape.end_mark = got == 1 && mark == db::DbfHeader::kEndOfFile;
  }
  return shape;
}

std::string shape_problem(const TableShape& t) {
  const uint32_t count = t.header.record_count;
  std::string what;
  if (t.whole_records < count) {
    what = "the header counts " + plural(count, "record", "records") + ", the file holds " +
           plural(t.whole_records, "whole record", "whole records");
  } else if (t.whole_records > count) {
    what = "the file holds " + plural(t.whole_records - count, "record", "records") +
           " past the header's count of " + std::to_string(count);
  }
  std::string tail;
  if (t.tail_bytes == 0) {
    tail = "no end mark after the last record";
  } else if (!t.end_mark) {
    tail = plural(t.tail_bytes, "byte", "bytes") + " after the last whole record" +
           (t.tail_bytes < t.header.record_length ? " (a partial record)" : "");
  }
  if (what.empty()) return tail;
  if (tail.empty()) return what;
  return what + "; " + tail;
}

std::string shape_repair(const TableShape& t) {
  std::string what;
  if (t.whole_records != t.header.record_count)
    what = "set the header's count to " + std::to_string(t.whole_records);
  // Count 5, four whole records and 7 bytes after them give "set the header's count to 4, drop the
  // bytes after the last whole record (kept in the backup) and write the end mark".
  if (t.tail_bytes > 1 || (t.tail_bytes == 1 && !t.end_mark)) {
    what += std::string(what.empty() ? "" : ", ") + "drop the bytes after the last whole record " +
            "(kept in the backup)";
  }
  if (!t.end_mark) what += std::string(what.empty() ? "" : " and ") + "write the end mark";
  return what;
}

}  // namespace varn::check

/*
 * Measures a DBF file against its own header and words the result. read_table_shape decodes the
 * header, counts the whole records after it and classes the bytes left over; shape_problem and
 * shape_repair turn that shape into text without reading the file. complete_uncounted_records
 * looks inside the records past the count and tells how many in a row hold valid, filled fields.
 * Nothing here writes to the file.
 */
#include "check/table_shape.h"

#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "platform/files/file_io.h"

namespace varn::check {

namespace {

std::string plural(uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

bool deletion_byte(char c) { return c == ' ' || c == '*'; }

// True iff records of length bytes lie from start on: the file's size
// fits whole records and an end mark (or none), and the first records and
// the last begin with a deletion byte.
bool records_from(int fd, const db::DbfHeader& h, uint64_t start, uint64_t file_size,
                  const std::filesystem::path& file) {
  const uint64_t length = h.record_length;
  if (start >= file_size) return false;
  const uint64_t records = (file_size - start) / length;
  const uint64_t rest = (file_size - start) % length;
  // One byte may be left for the end mark. From byte 289, a 440 byte file of 50 byte records has
  // 151 bytes: 3 records and 1 over, which fits. Refusing zero records also keeps records - 1
  // below from wrapping.
  if (records == 0 || rest > 1) return false;
  for (uint64_t i : {uint64_t{0}, uint64_t{1}, uint64_t{2}, records - 1}) {
    if (i >= records) continue;
    char c = 0;
    size_t got = 0;
    if (!file_io::read_at(fd, &c, 1, start + i * length, got, file) || got != 1 || !deletion_byte(c)) return false;
  }
  return true;
}

// A record's field is as its type stores it.
bool field_valid(const db::FieldSpec& f, std::string_view raw) {
  auto blank = [&] { return raw.find_first_not_of(' ') == std::string_view::npos; };
  switch (f.type) {
    case db::FieldType::character: return raw.find('\0') == std::string_view::npos;
    case db::FieldType::date:
      // Eight digits are enough, as the calendar is not consulted; a partly blank date fails.
      return blank() || (raw.size() == 8 && raw.find_first_not_of("0123456789") == std::string_view::npos);
    case db::FieldType::numeric: return raw.find_first_not_of(" -.0123456789") == std::string_view::npos;
    case db::FieldType::logical: return raw.size() == 1 && std::string_view("TtYyFfNn? ").find(raw[0]) != std::string_view::npos;
    case db::FieldType::memo: {
      const size_t digits = raw.find_first_not_of(' ');
      return digits == std::string_view::npos ||
             raw.substr(digits).find_first_not_of("0123456789") == std::string_view::npos;
    }
  }
  return false;
}

}  // namespace

Result<TableShape> read_table_shape(int fd, const std::filesystem::path& file) {
  std::vector<char> fixed(db::DbfHeader::kFixedSize);
  size_t got = 0;
  Status s = file_io::read_at(fd, fixed.data(), fixed.size(), 0, got, file);
  if (!s) return s;
  auto head = db::DbfHeader::decode_fixed(std::string_view(fixed.data(), got));
  if (!head) return Status::corruption(head.status().message(), file.string());
  // The fixed part had to be decoded first, because it tells how long the header is. The buffer is
  // then cut to what was read, so a file that ends inside its header is not decoded as if zeros
  // followed.
  std::string bytes(static_cast<size_t>(head->header_length) + 1, '\0');
  s = file_io::read_at(fd, bytes.data(), bytes.size(), 0, got, file);
  if (!s) return s;
  bytes.resize(got);
  auto header = db::DbfHeader::decode(bytes);
  if (!header) return Status::corruption(header.status().message(), file.string());
  // The size is taken after the header, so an append in between can make the two disagree;
  // check_table looks again for such cases.
  struct stat st {};
  if (::fstat(fd, &st) != 0) return Status::io_error(file.string(), errno, "stat failed");

  TableShape shape;
  shape.header = std::move(*header);
  shape.file_size = static_cast<uint64_t>(st.st_size);
  const uint64_t length = shape.header.record_length;
  const uint64_t data = shape.file_size > shape.header.header_length
                            ? shape.file_size - shape.header.header_length
                            : 0;
  const uint64_t in_file = std::min<uint64_t>(data / length, UINT32_MAX);
  // Counted records are taken as they are and not read here. With a 289 byte header, 50 byte
  // records and a file of 790 bytes, 501 bytes give room for 10 records; a count of 8 starts whole
  // at 8, and the loop looks at 9 and 10.
  uint32_t whole = static_cast<uint32_t>(std::min<uint64_t>(in_file, shape.header.record_count));
  // Past the count, a record counts only when it starts as records do; the
  // end mark 0x1A never does.
  std::vector<char> block(64 * 1024 / length * length + length);
  while (whole < in_file) {
    const uint64_t at = shape.header.record_offset(whole + 1);
    // block is a whole number of records and at least one: 50 byte records give 1310 * 50 + 50 =
    // 65550 bytes, or 1311 records.
    const size_t want = static_cast<size_t>(std::min<uint64_t>(block.size() / length, in_file - whole));
    s = file_io::read_at(fd, block.data(), want * length, at, got, file);
    if (!s) return s;
    size_t i = 0;
    for (; i < got / length; ++i) {
      const char mark = block[i * length];
      if (mark != ' ' && mark != '*') break;
    }
    whole += static_cast<uint32_t>(i);
    // A byte that starts no record and a short read both end the count here, so a file cut shorter
    // meanwhile cannot keep the loop running.
    if (i < want) break;
  }
  shape.whole_records = whole;
  shape.tail_bytes = data - static_cast<uint64_t>(whole) * length;
  if (shape.tail_bytes == 1) {
    char mark = 0;
    s = file_io::read_at(fd, &mark, 1, shape.file_size - 1, got, file);
    if (!s) return s;
    shape.end_mark = got == 1 && mark == db::DbfHeader::kEndOfFile;
  }
  // A header length that puts the records off where they lie shows only
  // as odd symptoms (a partial record, records that do not begin with a
  // deletion byte): where the descriptors end, records would fit.
  const uint64_t descriptors_end = db::DbfHeader::kFixedSize +
                                   uint64_t{db::DbfHeader::kDescriptorSize} * shape.header.fields.size() + 1;
  // Skipped when records fit the header's own start, so a wrong count alone is not taken for a
  // shift. With eight fields the descriptors end at 32 + 8 * 32 + 1 = 289, and 289 and 290 are
  // tried.
  if (!shape.sound() && !records_from(fd, shape.header, shape.header.header_length, shape.file_size, file)) {
    for (uint64_t start : {descriptors_end, descriptors_end + 1}) {
      if (start != shape.header.header_length && records_from(fd, shape.header, start, shape.file_size, file)) {
        shape.shifted_start = start;
        break;
      }
    }
  }
  return shape;
}

Result<uint32_t> complete_uncounted_records(int fd, const TableShape& shape, std::span<const std::string> needed,
                                            const std::filesystem::path& file) {
  const db::DbfHeader& h = shape.header;
  std::vector<int> needed_fields;
  for (const std::string& name : needed) {
    for (size_t i = 0; i < h.fields.size(); ++i)
      if (h.fields[i].spec.name == name) needed_fields.push_back(static_cast<int>(i));
  }
  std::string record(h.record_length, '\0');
  uint32_t complete = 0;
  // Stops at the first record that fails, since a header count can only cover an unbroken run:
  // with 8 counted and 10 in the file, a good record 9 and a blank 10 give 1.
  for (uint32_t recno = h.record_count + 1; recno <= shape.whole_records; ++recno, ++complete) {
    size_t got = 0;
    Status s = file_io::read_at(fd, record.data(), record.size(), h.record_offset(recno), got, file);
    if (!s) return s;
    if (got != record.size() || !deletion_byte(record[0])) break;
    bool valid = true, any = false;
    for (const db::FieldLayout& f : h.fields) {
      const std::string_view raw(record.data() + f.offset, static_cast<size_t>(f.spec.length));
      valid = valid && field_valid(f.spec, raw);
      any = any || raw.find_first_not_of(' ') != std::string_view::npos;
    }
    for (int i : needed_fields) {
      const db::FieldLayout& f = h.fields[static_cast<size_t>(i)];
      valid = valid && std::string_view(record.data() + f.offset, static_cast<size_t>(f.spec.length))
                               .find_first_not_of(' ') != std::string_view::npos;
    }
    if (!valid || !any) break;
  }
  return complete;
}

std::string shape_problem(const TableShape& t) {
  const uint32_t count = t.header.record_count;
  // what is about the count and tail about the end of the file; both stay empty when the count
  // agrees and an end mark closes the file.
  std::string what;
  if (t.whole_records < count) {
    what = "the header counts " + plural(count, "record", "records") + ", the file holds " +
           plural(t.whole_records, "whole record", "whole records");
  } else if (t.whole_records > count) {
    what = "the file holds " + plural(t.whole_records - count, "record", "records") +
           " past the header's count of " + std::to_string(count) +
           " (an append cut off before its count moved; the stations do not see " +
           (t.whole_records - count == 1 ? "it)" : "them)");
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

std::string shape_repair(const TableShape& t, std::span<const std::string> needed) {
  std::string what;
  if (t.whole_records < t.header.record_count) {
    what = "set the header's count to " + std::to_string(t.whole_records);
  } else if (t.whole_records > t.header.record_count) {
    std::string fields;
    for (const std::string& n : needed) fields += (fields.empty() ? "" : " and ") + n;
    what = "count those records past the count that are whole, valid records" +
           (fields.empty() ? std::string(" (not blank)") : " with " + fields + " filled in") +
           ", and cut off the others (kept in the backup)";
  }
  // A single byte stays when it is the end mark. For a count of 10, 8 whole records and 20 bytes
  // over, the text becomes "set the header's count to 8, drop the bytes after the last whole
  // record (kept in the backup) and write the end mark".
  if (t.tail_bytes > 1 || (t.tail_bytes == 1 && !t.end_mark)) {
    what += std::string(what.empty() ? "" : ", ") + "drop the bytes after the last whole record " +
            "(kept in the backup)";
  }
  if (!t.end_mark) what += std::string(what.empty() ? "" : " and ") + "write the end mark";
  return what;
}

}  // namespace varn::check

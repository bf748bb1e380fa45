#include "platform/db/dbf_table.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/db/byte_order.h"
#include "platform/errors/stop_request.h"
#include "platform/files/file_io.h"
#include "platform/files/write_undo.h"
#include "platform/files/temp_file.h"

namespace varn::db {

namespace {

// How long an append waits for another station's header lock (held only for
// the few writes of its own append) before refusing with the network flag;
// the key-add lock is waited for as long.
constexpr auto kHeaderLockPatience = std::chrono::seconds(2);
constexpr auto kHeaderLockPause = std::chrono::microseconds(200);
// Between two tries for the lock of another station's index build.
constexpr auto kIndexBuildPause = std::chrono::milliseconds(1);
// Records per scan read: about 256 KiB, whatever the record length.
constexpr size_t kScanBytes = 256 * 1024;

Status pread_exact(int fd, char* out, size_t count, uint64_t offset, size_t& got,
                   const std::filesystem::path& file) {
  return file_io::read_at(fd, out, count, offset, got, file);
}

Status with_file(const Status& s, const std::filesystem::path& file) {
  return s.with_file(file.string());
}

// Reads and decodes the header of the table open at fd.
Result<DbfHeader> read_header(int fd, const std::filesystem::path& file) {
  char fixed[DbfHeader::kFixedSize];
  size_t got = 0;
  Status s = pread_exact(fd, fixed, sizeof fixed, 0, got, file);
  if (!s) return with_file(s, file);
  auto head = DbfHeader::decode_fixed(std::string_view(fixed, got));
  if (!head) return with_file(head.status(), file);
  // The header, and one byte more: a terminator just past the header length
  // tells a length set short.
  std::string bytes(static_cast<size_t>(head->header_length) + 1, '\0');
  s = pread_exact(fd, bytes.data(), bytes.size(), 0, got, file);
  if (!s) return with_file(s, file);
  bytes.resize(got);
  auto header = DbfHeader::decode(bytes);
  if (!header) return with_file(header.status(), file);
  return header;
}

}  // namespace

Result<std::unique_ptr<DbfTable>> DbfTable::open(const std::filesystem::path& file, bool exclusive,
                                                 Access access) {
  // The reason a write through this open is refused: 0 where it may write.
  int write_refusal = access == Access::read_only ? EBADF : 0;
  // A symbolic link in the table's place is refused (ELOOP), never
  // followed for writing: it could send the writes out of the suite. Not
  // blocking where only read: a FIFO there must not hang the open (it is
  // refused below as no file).
  auto opened = write_refusal ? file_io::open(file, O_RDONLY | O_NONBLOCK)
                              : file_io::open(file, O_RDWR | O_NOFOLLOW);
  if (!write_refusal && !opened &&
      (opened.status().os_error() == EACCES || opened.status().os_error() == EROFS)) {
    write_refusal = opened.status().os_error();
    opened = file_io::open(file, O_RDONLY);
  }
  const bool read_only = write_refusal != 0;
  if (!opened) return opened.status();
  const int fd = opened->get();

  struct stat st {};
  if (::fstat(fd, &st) != 0) return Status::io_error(file.string(), errno, "stat failed");
  if (!S_ISREG(st.st_mode)) return Status::io_error(file.string(), EISDIR, "not a file");

  // The open lock. A read-only open cannot hold a write lock; an exclusive
  // one then tests for other opens and holds a read lock, which still keeps
  // exclusive opens of other stations out.
  Status locked;
  if (exclusive && read_only) {
    locked = lock_conflicts(fd, kOpenLock, 1, LockMode::exclusive)
                 ? Status::busy(file.string())
                 : try_lock(fd, kOpenLock, 1, LockMode::shared, file.c_str());
  } else {
    locked = try_lock(fd, kOpenLock, 1, exclusive ? LockMode::exclusive : LockMode::shared,
                      file.c_str());
  }
  if (!locked) return locked;

  auto header = read_header(fd, file);
  if (!header) return header.status();
  // The size after the count: another station's append writes its record
  // before the count, so a size taken later always covers the count read.
  if (::fstat(fd, &st) != 0) return Status::io_error(file.string(), errno, "stat failed");
  Status s = header->check_file_size(static_cast<uint64_t>(st.st_size));
  if (!s) return with_file(s, file);
  auto table = std::unique_ptr<DbfTable>(
      new DbfTable(std::move(*opened), file, std::move(header.value()), exclusive, write_refusal));
  table->checked_count_ = table->header_.record_count;
  if (exclusive && !read_only) table->own_size_ = static_cast<uint64_t>(st.st_size);
  return table;
}

Result<std::unique_ptr<DbfTable>> DbfTable::open_for_reading(const std::filesystem::path& file) {
  // Not blocking: a FIFO in a table's place must not hang the reader.
  auto opened = file_io::open_for_reading(file);
  if (!opened) return opened.status();
  auto header = read_header(opened->get(), file);
  if (!header) return header.status();
  return std::unique_ptr<DbfTable>(
      new DbfTable(std::move(*opened), file, std::move(header.value()), false, EACCES));
}

Status DbfTable::create(const std::filesystem::path& file, const std::vector<FieldSpec>& fields,
                        Date today, bool only_if_missing) {
  // Built beside and put in place whole (an existing table of the name is
  // replaced, keeping its owner and group; a link there is refused).
  auto temp = TempFile::create(file.parent_path(), "DB", ".$$T");
  if (!temp) return Status::io_error(file.string(), temp.status().os_error(), "create failed",
                                     Status::Operation::create);
  Status s = temp->write_at(DbfHeader::encode(fields, today) + DbfHeader::kEndOfFile, 0);
  if (s) s = only_if_missing ? temp->install_new(file) : temp->replace(file);
  if (!s) return Status::io_error(file.string(), s.os_error(), "create failed", Status::Operation::create);
  return Status::ok();
}

Status DbfTable::create_in(TempFile& file, const std::vector<FieldSpec>& fields, Date today) {
  Status s = file.write_at(DbfHeader::encode(fields, today) + DbfHeader::kEndOfFile, 0);
  if (!s) return Status::io_error(file.path().string(), s.os_error(), "create failed",
                                  Status::Operation::create);
  return Status::ok();
}

DbfTable::~DbfTable() = default;

Status DbfTable::refresh_count() {
  // An exclusive open that may write holds the open lock for writing: it is
  // the only open, no other station can append, so the count it keeps is
  // the file's. Reading it again would cost a read and a stat per change,
  // each a round trip on a network share. (A read-only exclusive open holds
  // the lock only for reading: shared opens may append meanwhile.)
  if (exclusive_ && !read_only_) return Status::ok();
  char fixed[12];
  size_t got = 0;
  Status s = pread_exact(fd_.get(), fixed, sizeof fixed, 0, got, file_);
  if (!s) return with_file(s, file_);
  if (got < sizeof fixed) return Status::corruption("table header cut short", file_.string());
  const uint32_t count = get_u32(fixed + 4);
  if (get_u16(fixed + 8) != header_.header_length || get_u16(fixed + 10) != header_.record_length)
    return Status::corruption("table header changed while open", file_.string());
  // A count already checked against the size (at open, at an earlier
  // refresh, or written by an append of this open after its record) still
  // fits: a stat is needed only for a count another station wrote.
  if (count == checked_count_) {
    header_.record_count = count;
    return Status::ok();
  }
  struct stat st {};
  if (::fstat(fd_.get(), &st) != 0) return Status::io_error(file_.string(), errno, "stat failed");
  DbfHeader probe = header_;
  probe.record_count = count;
  s = probe.check_file_size(static_cast<uint64_t>(st.st_size));
  if (!s) return with_file(s, file_);
  header_.record_count = count;
  checked_count_ = count;
  return Status::ok();
}

Status DbfTable::read_record(uint32_t recno, std::string& out) const {
  out.resize(header_.record_length);
  size_t got = 0;
  Status s = pread_exact(fd_.get(), out.data(), out.size(), header_.record_offset(recno), got, file_);
  if (!s) return with_file(s, file_);
  if (got != out.size())
    return Status::corruption("record " + std::to_string(recno) + " lies past the end of the file",
                              file_.string());
  return Status::ok();
}

Status DbfTable::read_records(uint32_t first, uint32_t count, std::string& out) const {
  out.resize(static_cast<size_t>(count) * header_.record_length);
  size_t got = 0;
  Status s = pread_exact(fd_.get(), out.data(), out.size(), header_.record_offset(first), got, file_);
  if (!s) return with_file(s, file_);
  out.resize(got - got % header_.record_length);
  return Status::ok();
}

Status DbfTable::refused_write() const {
  return Status::io_error(file_.string(), write_refusal_, "table is read-only", Status::Operation::write);
}

Status DbfTable::pwrite_all(std::string_view bytes, uint64_t offset) {
  if (read_only_) return refused_write();
  Status s = file_io::write_at(fd_.get(), bytes, offset, file_);
  // A write that failed may have written part: the size is learnt afresh.
  if (!s) own_size_.reset();
  else if (own_size_) own_size_ = std::max<uint64_t>(*own_size_, offset + bytes.size());
  return s;
}

Status DbfTable::write_record(uint32_t recno, std::string_view bytes) {
  if (read_only_) return refused_write();
  // A write cut short (a broken disk) puts the old record back: no reader
  // ever meets a record half old, half new. The record lies inside the
  // file, so the size stays: another station may append meanwhile.
  const uint64_t at = header_.record_offset(recno);
  auto undo = WriteUndo::begin(fd_.get(), file_);
  Status s = undo ? undo->keep(at, bytes.size()) : undo.status();
  if (s) s = pwrite_all(bytes, at);
  if (!s && undo) undo->put_back();
  return s;
}

Result<uint32_t> DbfTable::scan(uint32_t first, uint32_t last,
                                const std::function<bool(const RecordView&)>& visit) const {
  if (first == 0) first = 1;
  if (last < first) return 0u;
  const size_t length = header_.record_length;
  const size_t per_block = std::max<size_t>(1, kScanBytes / length);
  std::string block(per_block * length, '\0');
  for (uint64_t recno = first; recno <= last;) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(per_block, last - recno + 1));
    size_t got = 0;
    Status s = pread_exact(fd_.get(), block.data(), want * length,
                           header_.record_offset(static_cast<uint32_t>(recno)), got, file_);
    if (!s) return with_file(s, file_);
    const size_t records = got / length;
    for (size_t i = 0; i < records; ++i) {
      RecordView view(std::string_view(block.data() + i * length, length), header_.fields,
                      static_cast<uint32_t>(recno + i));
      if (visit(view)) return static_cast<uint32_t>(recno + i);
    }
    if (records < want)
      return Status::corruption("record " + std::to_string(recno + records) +
                                    " lies past the end of the file",
                                file_.string());
    recno += records;
  }
  return 0u;
}

Status DbfTable::lock_patiently(off_t offset, Clock& clock) {
  const auto deadline = clock.now() + kHeaderLockPatience;
  for (;;) {
    Status s = try_lock(fd_.get(), offset, 1, LockMode::exclusive, file_.c_str());
    if (!s.is_busy() || clock.now() >= deadline) return s;
    stop_request::leave_if_raised();
    clock.sleep_for(kHeaderLockPause);
  }
}

Status DbfTable::lock_header(Clock& clock) { return lock_patiently(kHeaderLock, clock); }

Status DbfTable::lock_key_add(Clock& clock) {
  if (exclusive_ || read_only_) return Status::ok();
  return lock_patiently(kKeyAddLock, clock);
}

void DbfTable::unlock_key_add() {
  if (!exclusive_ && !read_only_) release_lock(fd_.get(), kKeyAddLock, 1);
}

Status DbfTable::with_header_lock(Clock& clock, const std::function<Status()>& body) {
  if (exclusive_) return body();
  Status s = lock_header(clock);
  if (!s) return s;
  Status result = body();
  release_lock(fd_.get(), kHeaderLock, 1);
  return result;
}

Result<uint32_t> DbfTable::append_record(std::string_view record, Date today, Clock& clock) {
  // Nothing can be written through a read-only open: said as the write
  // error it is, not as the failure of a write lock it cannot take.
  if (read_only_) return refused_write();
  if (record.size() != static_cast<size_t>(header_.record_length))
    return Status::invalid("a record of " + std::to_string(record.size()) + " bytes for records of " +
                           std::to_string(header_.record_length));
  uint32_t recno = 0;
  Status s = with_header_lock(clock, [&]() -> Status {
    Status r = refresh_count();
    if (!r) return r;
    if (header_.record_count >= 999'999'999u)
      return Status::io_error(file_.string(), EFBIG, "table full", Status::Operation::write);
    const uint32_t next = header_.record_count + 1;
    if (!exclusive_) {
      r = lock_record(next);
      if (!r) return r;
    }
    std::string bytes(record);
    bytes.push_back(DbfHeader::kEndOfFile);
    // Record and end-of-file byte first, then the count: a crash between
    // the two leaves an invisible record, never a count past the data. A
    // write that fails (a full disk, the file-size limit) leaves the file
    // as it was: size, end mark and header.
    char update[7];
    DbfHeader::encode_date(update, today);
    put_u32(update + 3, next);
    // The size this open keeps where it is the only writer, else a stat.
    auto undo = own_size_ ? Result<WriteUndo>(WriteUndo::begin_at(fd_.get(), file_, *own_size_))
                          : WriteUndo::begin(fd_.get(), file_);
    r = undo ? undo->keep(header_.record_offset(next), bytes.size()) : undo.status();
    if (r) r = undo->keep(1, sizeof update);
    if (r) r = pwrite_all(bytes, header_.record_offset(next));
    if (r) r = pwrite_all(std::string_view(update, sizeof update), 1);
    if (!r) {
      if (undo) undo->undo();
      own_size_.reset();
      if (!exclusive_) unlock_record(next);
      return r;
    }
    header_.record_count = next;
    checked_count_ = next;
    recno = next;
    return Status::ok();
  });
  if (!s) return s;
  return recno;
}

Status DbfTable::lock_record(uint32_t recno) {
  if (read_only_) return Status::ok();  // nothing can be written through this open
  return try_lock(fd_.get(), record_lock_offset(recno), 1, LockMode::exclusive, file_.c_str());
}

void DbfTable::unlock_record(uint32_t recno) { release_lock(fd_.get(), record_lock_offset(recno), 1); }

Status DbfTable::lock_file() {
  if (read_only_) return Status::ok();
  return try_lock(fd_.get(), kFileLockStart, kFileLockLength, LockMode::exclusive, file_.c_str());
}

void DbfTable::unlock_file() { release_lock(fd_.get(), kFileLockStart, kFileLockLength); }

Status DbfTable::lock_index_build(Clock& clock) {
  if (read_only_) return Status::ok();
  for (;;) {
    Status s = try_lock(fd_.get(), kIndexBuildLock, 1, LockMode::exclusive, file_.c_str());
    if (!s.is_busy()) return s;
    stop_request::leave_if_raised();
    clock.sleep_for(kIndexBuildPause);
  }
}

void DbfTable::unlock_index_build() { release_lock(fd_.get(), kIndexBuildLock, 1); }

Status DbfTable::write_date(Date today) {
  char date[3];
  DbfHeader::encode_date(date, today);
  return pwrite_all(std::string_view(date, 3), 1);
}

Status DbfTable::sync() { return file_io::sync(fd_.get(), file_); }

}  // namespace varn::db

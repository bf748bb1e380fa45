// DbfTable: one open of a DBF table file: its header, its records and the
// locks this open holds (lock_layout.h). One DbfTable per work area: locks
// belong to the open, so two areas on one file exclude each other.
//
// Nothing read is trusted across a lock: the record count is read afresh
// (refresh_count) at every append, every move past the end and on request,
// unless the open is exclusive and writable (then nobody else can change it).
// Each record is read and written with one system call; a scan reads many
// records per call.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/db/dbf_header.h"
#include "platform/db/lock_layout.h"
#include "platform/db/record_view.h"
#include "platform/errors/result.h"
#include "platform/files/owned_fd.h"
#include "platform/files/temp_file.h"

namespace varn::db {

class DbfTable {
 public:
  // Opens a table: exclusive takes the open lock for writing (refused while
  // any other open exists), shared takes it for reading (refused while an
  // exclusive open exists). A refusal is busy. The header is decoded and
  // checked (corruption); the records are not read. A file that may not be
  // written is opened read-only. A symbolic link in the table's place is
  // refused (ELOOP) unless access is read_only: an open that never writes
  // follows it, as reads do elsewhere.
  enum class Access { read_write, read_only };
  static Result<std::unique_ptr<DbfTable>> open(const std::filesystem::path& file, bool exclusive,
                                                Access access = Access::read_write);
  // Opens a table only to read it through, taking no lock at all, so that
  // no station is hindered (a checker's open): read-only, the header decoded
  // and checked as open does, the record count not checked against the
  // file's size (scan then ends with a corruption where the records do).
  static Result<std::unique_ptr<DbfTable>> open_for_reading(const std::filesystem::path& file);
  // Writes a new table of no records (header and 0x1A) under a temporary
  // name in the same directory and renames it into place.
  // Pre: DbfHeader::validate(fields) ok.
  // With only_if_missing a file standing under the name is left alone and
  // the answer is an io_error with EEXIST.
  static Status create(const std::filesystem::path& file, const std::vector<FieldSpec>& fields,
                       Date today, bool only_if_missing = false);
  // Writes a new table of no records into a temporary the caller made and
  // holds (it stays the same file, under its creator's live lock, until the
  // caller puts it in place or removes it). Pre: the file is empty;
  // DbfHeader::validate(fields) ok.
  static Status create_in(TempFile& file, const std::vector<FieldSpec>& fields, Date today);
  ~DbfTable();
  DbfTable(const DbfTable&) = delete;
  DbfTable& operator=(const DbfTable&) = delete;

  const std::filesystem::path& file() const { return file_; }
  const DbfHeader& header() const { return header_; }
  const std::vector<FieldLayout>& fields() const { return header_.fields; }
  int record_length() const { return header_.record_length; }
  bool exclusive() const { return exclusive_; }
  bool read_only() const { return read_only_; }

  // The record count as last read.
  uint32_t record_count() const { return header_.record_count; }
  // Reads the record count from the file again (and checks a count that
  // changed against the file's size, and the lengths against those read at
  // open). On an
  // exclusive open that may write, which no other open can change, the
  // count kept stands.
  Status refresh_count();

  // Reads record recno into out (resized to the record length).
  // Pre: 1 <= recno <= record_count().
  Status read_record(uint32_t recno, std::string& out) const;
  // Reads count records from first on into out with one read (fewer when
  // the file ends sooner: out then holds the whole records there were).
  Status read_records(uint32_t first, uint32_t count, std::string& out) const;
  // Writes a whole record with one pwrite; a write that fails leaves the
  // old record. Pre: bytes.size() == record_length().
  Status write_record(uint32_t recno, std::string_view bytes);

  // Visits records first..last in order, reading large blocks, until visit
  // returns true; answers that record's number, or 0.
  Result<uint32_t> scan(uint32_t first, uint32_t last,
                        const std::function<bool(const RecordView&)>& visit) const;

  // Appends record, the whole new record (deletion byte first), in the
  // order of the lock protocol: header lock (waited for, pausing on clock,
  // up to a couple of seconds), count read afresh, lock of record count + 1
  // (shared opens only; refused: busy, nothing written), the record and
  // 0x1A in one write, then the header's new count and date, header lock
  // released. So the record is whole before the count shows it: a writer
  // cut off between the two leaves an invisible record, and no station ever
  // sees a record half written. A write that fails leaves the file as it
  // was. The new record stays locked. Returns its number. A read-only open
  // is a write error with the reason its open for writing was refused, before
  // any lock is asked. This is the one way records are added (APPEND BLANK
  // appends a blank record). Pre: record.size() == record_length().
  Result<uint32_t> append_record(std::string_view record, Date today, Clock& clock);
  // Runs body while holding the header lock (taken as for append_record; on
  // an exclusive open no lock is taken).
  Status with_header_lock(Clock& clock, const std::function<Status()>& body);

  // Record and whole-file locks of this open (busy when another open holds
  // them). Locks are not taken on an exclusive open; callers skip them.
  Status lock_record(uint32_t recno);
  void unlock_record(uint32_t recno);
  Status lock_file();
  void unlock_file();
  // The key-add lock (see lock_layout.cpp), waited for as the header lock
  // is (busy after a couple of seconds); not taken on an exclusive or a
  // read-only open (which adds nothing).
  Status lock_key_add(Clock& clock);
  void unlock_key_add();
  // The index-build lock (see lock_layout.cpp), waited for without limit;
  // a read-only open builds without it.
  Status lock_index_build(Clock& clock);
  void unlock_index_build();

  // Writes the header's last-update date.
  Status write_date(Date today);
  Status sync();

 private:
  // write_refusal: 0 for an open that may write, else the errno its open for
  // writing was refused with (the open is then read-only).
  DbfTable(OwnedFd fd, std::filesystem::path file, DbfHeader header, bool exclusive, int write_refusal)
      : fd_(std::move(fd)), file_(std::move(file)), header_(std::move(header)), exclusive_(exclusive),
        read_only_(write_refusal != 0), write_refusal_(write_refusal) {}
  // The write error of a read-only open.
  Status refused_write() const;
  Status pwrite_all(std::string_view bytes, uint64_t offset);
  Status lock_header(Clock& clock);
  // Takes the exclusive lock at offset, trying again for a couple of
  // seconds while another open holds it (busy after that).
  Status lock_patiently(off_t offset, Clock& clock);

  OwnedFd fd_;
  std::filesystem::path file_;
  DbfHeader header_;
  bool exclusive_;
  bool read_only_;
  // The last record count checked against the file's size (none for an
  // open only to read through, whose count is never checked).
  uint32_t checked_count_ = kNoCheckedCount;
  // The file's size, kept by an exclusive open that may write: no other
  // open writes the file, so its own writes are all that change the size,
  // and an append needs no stat to know what to cut back to. Unknown after
  // a write that failed.
  std::optional<uint64_t> own_size_;
  static constexpr uint32_t kNoCheckedCount = 0xFFFFFFFFu;  // above any count a table may hold
  int write_refusal_;
};

}  // namespace varn::db

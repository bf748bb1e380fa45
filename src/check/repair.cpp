#include "check/repair.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "check/backup.h"
#include "check/table_shape.h"
#include "suite/help_table.h"
#include "platform/db/byte_order.h"
#include "platform/db/dbf_table.h"
#include "platform/db/key_expression.h"
#include "platform/db/lock_layout.h"
#include "platform/db/ntx_index.h"
#include "platform/files/file_io.h"
#include "platform/files/temp_file.h"
#include "suite/shown_text.h"

namespace varn::check {

namespace {

// How long a table that a station has open is waited for.
constexpr auto kPatience = std::chrono::seconds(5);
constexpr auto kPause = std::chrono::milliseconds(100);

// The table opened for writing with its open lock held for writing: no
// station has it open meanwhile, and none can open it.
class HeldTable {
 public:
  static Result<HeldTable> take(const std::filesystem::path& table) {
    auto fd = file_io::open(table, O_RDWR | O_NOFOLLOW | O_NONBLOCK);
    if (!fd) return fd.status();
    HeldTable held(std::move(*fd));
    struct stat st {};
    if (::fstat(held.fd(), &st) != 0 || !S_ISREG(st.st_mode)) return Status::io_error(table.string(), EISDIR, "not a file");
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
      Status s = db::try_lock(held.fd(), db::kOpenLock, 1, db::LockMode::exclusive, table.c_str());
      if (s) return held;
      if (!s.is_busy() || std::chrono::steady_clock::now() >= deadline) return s;
      std::this_thread::sleep_for(kPause);
    }
  }
  int fd() const { return fd_.get(); }
  // A path that opens this same file.
  std::filesystem::path path() const { return "/proc/self/fd/" + std::to_string(fd_.get()); }

 private:
  explicit HeldTable(OwnedFd fd) : fd_(std::move(fd)) {}
  OwnedFd fd_;
};

// The count set to the whole records that end at end, the end mark after
// them and the file cut there, in the held table itself, in the order that
// leaves a table the stations can read after each write: a count that
// goes down first, one that goes up last.
Status put_right_in_place(const HeldTable& held, const std::filesystem::path& file, uint32_t old_count,
                          uint64_t end) {
  auto header = read_table_shape(held.fd(), file);
  if (!header) return header.status();
  const uint32_t count = static_cast<uint32_t>((end - header->header.header_length) / header->header.record_length);
  char bytes[4];
  db::put_u32(bytes, count);
  auto write_count = [&] { return file_io::write_at(held.fd(), std::string_view(bytes, 4), 4, file); };
  auto cut = [&] {
    Status s = file_io::write_at(held.fd(), std::string(1, db::DbfHeader::kEndOfFile), end, file);
    return s ? file_io::truncate(held.fd(), end + 1, file) : s;
  };
  Status s = count < old_count ? write_count() : cut();
  if (s) s = count < old_count ? cut() : write_count();
  if (s) s = file_io::sync(held.fd(), file);
  return s;
}

// Rewrites the table with its whole records, the count and the end mark
// right. Records past the count are kept (and counted) only as far as they
// are whole, valid records; a blank or half-written one and all after it
// are cut off, so a repair never makes a user appear.
Status fix_record_count(const HeldTable& held, const std::filesystem::path& file,
                        const std::vector<std::string>& needed, std::string& done) {
  auto shape = read_table_shape(held.fd(), file);
  if (!shape) return shape.status();
  if (shape->sound()) {
    done = "already sound when locked";
    return Status::ok();
  }
  if (shape->whole_records > shape->header.record_count) {
    auto complete = complete_uncounted_records(held.fd(), *shape, needed, file);
    if (!complete) return complete.status();
    const uint32_t dropped = shape->whole_records - shape->header.record_count - *complete;
    shape->whole_records = shape->header.record_count + *complete;
    done = std::to_string(*complete) + " counted, " + std::to_string(dropped) + " cut off; ";
  }
  auto backup = keep_backup(file);
  if (!backup) return backup.status();
  auto temp = TempFile::create(file.parent_path(), "CK", ".$$T");
  if (!temp) return temp.status();
  const uint64_t end = shape->header.record_offset(shape->whole_records + 1);
  std::string block(1 << 20, '\0');
  for (uint64_t at = 0; at < end;) {
    size_t got = 0;
    Status s = file_io::read_at(held.fd(), block.data(), std::min<uint64_t>(block.size(), end - at), at, got, file);
    if (!s) return s;
    if (got == 0) return Status::corruption("the table ended while it was copied", file.string());
    if (at == 0) db::put_u32(block.data() + 4, shape->whole_records);
    s = temp->write_at(std::string_view(block.data(), got), at);
    if (!s) return s;
    at += got;
  }
  Status s = temp->write_at(std::string(1, db::DbfHeader::kEndOfFile), end);
  if (s) s = temp->replace(file);
  // A share that refuses to replace a file that is open (smbnetfs: EBUSY)
  // refuses it while the table is held: the table is put right in place.
  if (!s && s.os_error() == EBUSY) s = put_right_in_place(held, file, shape->header.record_count, end);
  if (!s) return s;
  done += "backup " + backup->filename().string();
  return Status::ok();
}

// Builds the help index again from its table (the held file).
Status rebuild_index(const HeldTable& held, const std::filesystem::path& index, FILE* progress,
                     std::string& done) {
  auto table = db::DbfTable::open_for_reading(held.path());
  if (!table) return table.status();
  const db::KeyExpression::Functions functions;
  auto expression = db::KeyExpression::parse(kHelpIndexKey, (*table)->fields(), functions);
  if (!expression) return expression.status();
  struct stat st {};
  if (::lstat(index.c_str(), &st) == 0) {
    auto backup = keep_backup(index);
    if (!backup) return backup.status();
    done = "backup " + backup->filename().string();
  }
  const uint32_t count = (*table)->record_count();
  uint32_t next = 0;
  std::string record;
  int shown = -1;
  Status failure;
  auto built = db::NtxIndex::build(index, {kHelpIndexKey, 30, 0, false},
                                   [&](std::string& key, uint32_t& recno) {
                                     if (next == count) return false;
                                     Status s = (*table)->read_record(++next, record);
                                     if (!s) {
                                       failure = s;
                                       return false;
                                     }
                                     const db::RecordView view(record, (*table)->fields(), next);
                                     expression->key_into(view, 30, 0, key);
                                     recno = next;
                                     const int percent = static_cast<int>(100ull * next / count);
                                     if (progress && percent / 2 != shown / 2) {
                                       shown = percent;
                                       std::fprintf(progress, "\r%s [%-50s] %3d%%", printable_text(index.filename().string()).c_str(),
                                                    std::string(static_cast<size_t>(percent / 2), '#').c_str(),
                                                    percent);
                                       std::fflush(progress);
                                     }
                                     return true;
                                   });
  if (progress && shown >= 0) std::fputc('\n', progress);
  if (!failure.is_ok()) return failure;
  return built.status();
}

// A status's text with the paths through the directory's descriptor put
// back as the host paths of the files.
std::string told(std::string text, const Finding& f) {
  const std::string dir = f.file.access.parent_path().string(), host = f.file.host.parent_path().string();
  if (dir.empty()) return text;
  for (size_t at = text.find(dir + "/"); at != std::string::npos; at = text.find(dir + "/", at + host.size()))
    text.replace(at, dir.size(), host);
  return text;
}

}  // namespace

void repair_findings(Findings& findings, FILE* progress) {
  for (Finding& f : findings.list()) {
    if (!f.repairable()) continue;
    if (!f.file.repairable) {
      f.outcome = "its directory is reached through a link to outside the drive: checked, never repaired";
      continue;
    }
    std::string done;
    Status s;
    if (f.action == RepairAction::remove_leftover) {
      s = TempFile::is_stale(f.file.access) ? file_io::remove(f.file.access)
                                             : Status::busy(f.file.host.string(), "no longer stale");
    } else {
      Result<HeldTable> held = HeldTable::take(f.table);
      if (!held) {
        f.outcome = held.status().is_busy() ? "a station holds the table open; run again when it is closed"
                                            : told(held.status().to_string(), f);
        continue;
      }
      if (f.action == RepairAction::fix_record_count) {
        s = fix_record_count(*held, f.file.access, f.needed_fields, done);
      } else {
        s = rebuild_index(*held, f.file.access, progress, done);
      }
    }
    if (s) {
      f.repaired = true;
      if (!done.empty()) f.repair += " (" + done + ")";
    } else {
      f.outcome = told(s.is_busy() ? s.message() : s.to_string(), f);
    }
  }
}

}  // namespace varn::check

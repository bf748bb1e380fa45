/*
 * Keeps one record of an open table in memory and moves, locks and rewrites it. Moves in record
 * order end in load(), which sets the record number and the buffer together; the end is count + 1
 * with a blank buffer. A change of fields is built in a copy, which replaces the buffer only once
 * the table has taken it; on failure the memo blocks are given back. The index methods compute
 * keys from the buffer, so it must be current when they run.
 */
#include "platform/db/work_area.h"

#include <cstring>

#include "platform/db/field_codec.h"
#include "platform/values/ascii_text.h"

namespace varn::db {

namespace {

// stored equals wanted in capitals (stored is not folded).
bool equals_capitalized(std::string_view stored, std::string_view wanted) {
  if (stored.size() != wanted.size()) return false;
  for (size_t i = 0; i < stored.size(); ++i) {
    if (stored[i] != ascii_upper(wanted[i])) return false;
  }
  return true;
}

}  // namespace

int WorkArea::field_index(std::string_view name) const {
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  const auto& f = table_->fields();
  for (size_t i = 0; i < f.size(); ++i)
    if (equals_capitalized(f[i].spec.name, name)) return static_cast<int>(i);
  return -1;
}

// The blanks cover byte 0 too, so the end record never carries a deletion mark.
void WorkArea::blank_record() { record_.assign(table_->record_length(), ' '); }

Status WorkArea::load(uint32_t recno) {
  // Number 0 or one past the count gives the end: with 5 records, both 0 and 9 set recno_ to 6.
  if (recno >= 1 && recno <= table_->record_count()) {
    Status s = table_->read_record(recno, record_);
    if (s) {
      recno_ = recno;
      return s;
    }
    // Another program may have packed the table since its count was read:
    // a record past the new end is the end of the table, not damage.
    if (!s.is_corruption()) return s;
    Status r = table_->refresh_count();
    // A count that still covers recno means real damage, so the first status stands; if 8 was
    // asked for and the count fell to 5, the area ends at 6.
    if (!r || recno <= table_->record_count()) return s;
    recno_ = table_->record_count() + 1;
    blank_record();
  } else {
    recno_ = table_->record_count() + 1;
    blank_record();
  }
  return Status::ok();
}

Status WorkArea::go_to(uint32_t recno) {
  bof_ = false;
  found_ = false;
  if (recno > table_->record_count()) {
    Status s = table_->refresh_count();
    if (!s) return s;
  }
  if (recno == 0) recno = table_->record_count() + 1;
  Status s = load(recno);
  if (s && table_->record_count() == 0) bof_ = true;
  return s;
}

Status WorkArea::go_top() {
  if (has_index()) return index_edge(true);
  if (table_->record_count() == 0) {
    Status s = table_->refresh_count();
    if (!s) return s;
  }
  return go_to(1);
}

Status WorkArea::go_bottom() {
  if (has_index()) return index_edge(false);
  Status s = table_->refresh_count();
  if (!s) return s;
  return go_to(std::max<uint32_t>(1, table_->record_count()));
}

Status WorkArea::skip(int64_t n) {
  // skip(0) passes the index by: it rereads the current record and clears bof_.
  if (has_index() && n != 0) return index_skip(n);
  found_ = false;
  if (n == 0) {
    bof_ = false;
    return load(recno_);
  }
  if (n > 0) {
    bof_ = false;
    // The sum is taken in 64 bits so that a large n cannot wrap; at record 5 of 10, skip(20) gives
    // 25, cut to 11, the end.
    const uint64_t target = static_cast<uint64_t>(recno_) + static_cast<uint64_t>(n);
    if (target > table_->record_count()) {
      Status s = table_->refresh_count();
      if (!s) return s;
    }
    return load(static_cast<uint32_t>(std::min<uint64_t>(target, table_->record_count() + 1ull)));
  }
  const int64_t target = static_cast<int64_t>(recno_) + n;
  // From record 3, skip(-5) gives -2: record 1 is loaded, and bof_ is set after it.
  if (target < 1) {
    Status s = load(1);
    bof_ = true;
    return s;
  }
  bof_ = false;
  return load(static_cast<uint32_t>(target));
}

Status WorkArea::refresh() {
  Status s = table_->refresh_count();
  if (!s) return s;
  // An area standing at the end, say at 11 of 10, lands on a real record 11 once another station
  // has appended it.
  return load(recno_);
}

Status WorkArea::rlock() {
  if (table_->exclusive() || file_locked_) return Status::ok();
  if (eof()) return Status::ok();  // nothing can be written at the end
  if (locked_record_ == recno_) return load(recno_);
  // The old lock goes before the new one is asked for, so a refusal leaves the area without a
  // record lock.
  if (locked_record_ != 0) {
    table_->unlock_record(locked_record_);
    locked_record_ = 0;
  }
  Status s = table_->lock_record(recno_);
  if (!s) return s;
  locked_record_ = recno_;
  // Another station may have changed the record before we held the lock.
  return load(recno_);
}

Status WorkArea::flock() {
  if (table_->exclusive() || file_locked_) return Status::ok();
  if (locked_record_ != 0) {
    table_->unlock_record(locked_record_);
    locked_record_ = 0;
  }
  Status s = table_->lock_file();
  if (!s) return s;
  file_locked_ = true;
  return load(recno_);
}

void WorkArea::unlock() {
  if (locked_record_ != 0) table_->unlock_record(locked_record_);
  if (file_locked_) table_->unlock_file();
  locked_record_ = 0;
  file_locked_ = false;
}

bool WorkArea::may_write() const {
  // A record lock counts only while the pointer is on that record; after a move it is still held
  // but allows no write.
  return table_->exclusive() || file_locked_ || (locked_record_ != 0 && locked_record_ == recno_);
}

Status WorkArea::write_current() {
  Status s = table_->write_record(recno_, record_);
  if (s) modified_ = true;
  return s;
}

DbtMemo::HeaderLock WorkArea::header_lock(Clock& clock) {
  DbfTable& table = *table_;
  // The function returned refers to the table and the clock, so both must outlive it.
  return [&table, &clock](const std::function<Status()>& body) { return table.with_header_lock(clock, body); };
}

Status WorkArea::fill(std::string& record, const std::vector<FieldChange>& changes, DbtMemo::Placement placement,
                      Clock& clock, std::vector<DbtMemo::Written>& written) {
  for (const FieldChange& change : changes) {
    const FieldLayout& f = table_->fields()[change.field];
    char* at = record.data() + f.offset;
    const size_t width = static_cast<size_t>(f.spec.length);
    if (f.spec.type != FieldType::memo) {
      // Content is cut at the field's width or padded with blanks: "AB" in a field of 5 leaves
      // three blanks after it.
      const size_t n = std::min(change.content.size(), width);
      std::memcpy(at, change.content.data(), n);
      std::memset(at + n, ' ', width - n);
      continue;
    }
    if (!memo_) return Status::corruption("no memo file", table_->file().string());
    const uint32_t old = decode_memo_block(std::string_view(at, width)).value_or(0);
    auto placed = memo_->write(old, change.content, placement, header_lock(clock));
    if (!placed) return placed.status();
    // A memo left in or rewritten over its old blocks keeps its block number.
    if (placed->block != old || old == 0) {
      const std::string block = encode_memo_block(placed->block);
      std::memcpy(at, block.data(), std::min(block.size(), width));
    }
    // Noted at once, so that a failure at a later field still leaves this write to be taken back.
    written.push_back(std::move(placed.value()));
  }
  return Status::ok();
}

void WorkArea::take_back(std::vector<DbtMemo::Written>& written, Clock& clock) {
  // Latest write first, undoing the steps in reverse; an empty list never touches memo_, which may
  // then be null.
  for (auto it = written.rbegin(); it != written.rend(); ++it) memo_->take_back(*it, header_lock(clock));
  written.clear();
}

Status WorkArea::put_fields(const std::vector<FieldChange>& changes, Clock& clock) {
  // Must come before record_ changes, since update_keys() compares these old keys with the new
  // ones and removes those that differ.
  const std::vector<std::string> before = keys_now();
  std::string record = record_;
  std::vector<DbtMemo::Written> written;
  const auto placement =
      changes.size() == 1 ? DbtMemo::Placement::over_old_when_it_fits : DbtMemo::Placement::new_blocks;
  Status s = fill(record, changes, placement, clock, written);
  if (s && record != record_) s = table_->write_record(recno_, record);
  if (!s) {
    take_back(written, clock);
    return s;
  }
  // A memo written over its old text may leave the record as it was.
  modified_ = true;
  if (record == record_) return Status::ok();
  record_ = std::move(record);
  return update_keys(before);
}

Status WorkArea::set_deleted(bool deleted) {
  record_[0] = deleted ? '*' : ' ';
  return write_current();
}

Result<std::string> WorkArea::memo_text(int field) {
  const FieldLayout& f = table_->fields()[field];
  const auto block = decode_memo_block(std::string_view(record_).substr(f.offset, f.spec.length));
  if (!block)
    return Status::corruption("memo field " + f.spec.name + " holds no block number",
                              memo_ ? memo_->file().string() : table_->file().string());
  if (*block == 0) return std::string();
  if (!memo_) return Status::corruption("no memo file", table_->file().string());
  return memo_->read(*block);
}

Status WorkArea::append_record(const std::vector<FieldChange>& fields, Date today, Clock& clock) {
  std::string record(table_->record_length(), ' ');
  std::vector<DbtMemo::Written> written;
  Status s = fill(record, fields, DbtMemo::Placement::new_blocks, clock, written);
  // A failed fill() is passed on as the append's result, so both failures go through the same
  // take_back().
  auto recno = s ? table_->append_record(record, today, clock) : Result<uint32_t>(s);
  if (!recno) {
    take_back(written, clock);
    return recno.status();
  }
  if (!table_->exclusive()) {
    if (locked_record_ != 0 && locked_record_ != *recno) table_->unlock_record(locked_record_);
    locked_record_ = *recno;
  }
  modified_ = true;
  bof_ = false;
  found_ = false;
  // index_append() makes its keys from recno_ and record_, so both are set before it.
  recno_ = *recno;
  record_ = std::move(record);
  return index_append();
}

Status WorkArea::locate(const std::function<bool(const RecordView&)>& condition) {
  Status s = table_->refresh_count();
  if (!s) return s;
  // The scan runs in record order even with an index open, and answers 0 for no hit.
  auto hit = table_->scan(1, table_->record_count(), condition);
  if (!hit) return hit.status();
  bof_ = false;
  s = load(*hit == 0 ? table_->record_count() + 1 : *hit);
  found_ = *hit != 0;
  return s;
}

Status WorkArea::sync() {
  Status s = table_->sync();
  if (s && memo_) s = memo_->sync();
  if (s) s = sync_indexes();
  return s;
}

// Nothing is read here: the bytes are copied and taken as recno's content.
void WorkArea::position_at(uint32_t recno, std::string_view bytes) {
  recno_ = recno;
  record_.assign(bytes);
  bof_ = false;
}

}  // namespace varn::db

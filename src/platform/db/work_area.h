// WorkArea: one work area's open table (with its memo file), its record
// pointer, the current record's bytes and the locks the area holds.
//
// Operations answer Status; WorkAreas turns failures into run-time errors.
// The area owns its DbfTable and DbtMemo. Record pointer semantics:
//   - recno() runs from 1; at the end it is reccount() + 1 and eof() holds;
//   - moving before the first record sets bof() and stays on record 1;
//   - an empty table is at once bof() and eof() with recno() 1;
//   - every move past the end reads the record count afresh, so records that
//     other stations appended become visible.
// Locks: one record lock per area (locking another record releases it), or
// the whole-file lock; an exclusive open needs none and takes none.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/db/dbf_table.h"
#include "platform/db/dbt_memo.h"
#include "platform/db/field.h"
#include "platform/db/ntx_index.h"
#include "platform/db/record_view.h"
#include "platform/errors/result.h"

namespace varn::db {

struct IndexSet;  // the area's open indexes (work_area_index.cpp)

class WorkArea {
 public:
  // memo may be null (a table without memo fields).
  WorkArea(std::unique_ptr<DbfTable> table, std::unique_ptr<DbtMemo> memo);
  ~WorkArea();
  WorkArea(const WorkArea&) = delete;
  WorkArea& operator=(const WorkArea&) = delete;

  DbfTable& table() { return *table_; }
  const DbfTable& table() const { return *table_; }
  DbtMemo* memo() { return memo_.get(); }
  const std::vector<FieldLayout>& fields() const { return table_->fields(); }
  // The field's index (names compared without regard to case; blanks around
  // the name ignored), or -1.
  int field_index(std::string_view name) const;

  uint32_t recno() const { return recno_; }
  uint32_t reccount() const { return table_->record_count(); }
  bool bof() const { return bof_; }
  bool eof() const { return recno_ > table_->record_count(); }
  bool found() const { return found_; }
  void set_found(bool found) { found_ = found; }
  bool deleted() const { return !eof() && !record_.empty() && record_[0] == '*'; }
  // The current record (all blanks at the end).
  RecordView view() const { return RecordView(record_, table_->fields(), recno_); }
  const std::string& record() const { return record_; }

  // Moves in record order, or in the controlling index's order when one is
  // open (go_to is always by record number).
  Status go_to(uint32_t recno);
  Status go_top();
  Status go_bottom();
  Status skip(int64_t n);
  // Reads the record count afresh (and the current record again).
  Status refresh();

  // Locks. rlock locks the current record (after releasing the area's other
  // record lock) and reads it afresh; at the end it grants without a lock.
  Status rlock();
  Status flock();
  void unlock();
  uint32_t locked_record() const { return locked_record_; }
  // True iff the current record may be written: exclusive open, file lock,
  // or the current record's lock held by this area.
  bool may_write() const;

  // Writes the current record with the fields changed, in one write of the
  // whole record, and keeps the open indexes right. A memo changed with
  // other fields goes to new blocks of the memo file first, and the
  // record's write makes the whole change: when that write fails, the memo
  // file is given back as it was, and a writer cut off before it leaves the
  // old text in place. A memo changed alone is written over its old text
  // where it fits, which is the change. Pre: may_write(); not eof.
  Status put_fields(const std::vector<FieldChange>& changes, Clock& clock);
  // Sets or clears the deletion mark. Pre: may_write(); not eof.
  Status set_deleted(bool deleted);
  // The text of a memo field of the current record ("" when empty).
  Result<std::string> memo_text(int field);

  // APPEND of a whole record: a new record holding the fields given (the
  // others blank; memo texts written to new blocks of the memo file first,
  // given back when the append fails), added in one write before the count
  // moves (DbfTable::append_record). It becomes the current record, locked
  // for this area on a shared table, and its keys go into the open indexes.
  // busy when refused, with nothing written.
  Status append_record(const std::vector<FieldChange>& fields, Date today, Clock& clock);
  // APPEND BLANK: append_record of a blank record.
  Status append_blank(Date today, Clock& clock) { return append_record({}, today, clock); }

  // LOCATE from the first record: the first record satisfying condition
  // becomes current (found); else the end.
  Status locate(const std::function<bool(const RecordView&)>& condition);

  bool modified() const { return modified_; }
  // Data, memo and index files written through to disk.
  Status sync();
  // Makes record recno, whose bytes a scan delivered, the current record
  // (index builds keep the pointer on the record being keyed).
  void position_at(uint32_t recno, std::string_view bytes);

  // SEEK on the controlling index: the first entry whose key begins with
  // key becomes current (found); otherwise the next greater key (soft) or
  // the end. Pre: has_index().
  Status seek(std::string_view key, bool soft);

  // Indexes (work_area_index.cpp).
  IndexSet* indexes() { return indexes_.get(); }
  void set_indexes(std::unique_ptr<IndexSet> indexes);
  bool has_index() const;

 private:
  Status load(uint32_t recno);  // reads the record or makes the blank end record
  // Puts the changes into record (the bytes of a record of this table):
  // ordinary fields copied in, memo texts written where placement allows
  // and their block numbers put in. What the memo writes did goes to
  // written, also when a later one fails (take_back then gives it back).
  Status fill(std::string& record, const std::vector<FieldChange>& changes, DbtMemo::Placement placement,
              Clock& clock, std::vector<DbtMemo::Written>& written);
  // Gives back the new memo blocks of writes whose record was not written.
  void take_back(std::vector<DbtMemo::Written>& written, Clock& clock);
  // The table's header lock, as the memo file takes it for new blocks.
  DbtMemo::HeaderLock header_lock(Clock& clock);
  Status write_current();
  void blank_record();
  // Index hooks: keys before a change, then the change applied to every
  // open index.
  std::vector<std::string> keys_now() const;
  Status update_keys(const std::vector<std::string>& before);
  Status index_append();
  Status index_skip(int64_t n);
  Status index_edge(bool top);
  Status sync_indexes();
  // The controlling index's position for the current record.
  IndexEntry current_entry() const;

  std::unique_ptr<DbfTable> table_;
  std::unique_ptr<DbtMemo> memo_;
  std::unique_ptr<IndexSet> indexes_;
  std::string record_;
  uint32_t recno_ = 1;
  bool bof_ = false;
  bool found_ = false;
  uint32_t locked_record_ = 0;
  bool file_locked_ = false;
  bool modified_ = false;
};

}  // namespace varn::db

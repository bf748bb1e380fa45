/*
 * Holds the numbered work areas and carries out table commands on the selected one, turning a
 * failed Status into a run-time error. Moves, locks and changes find the selected area, call
 * WorkArea and pass the outcome to fail(), which picks the error. Opening and creating loop on
 * open_error(), whose true answer means try again. A change of fields first resolves names to
 * indexes, then encodes the values, and only then writes; numeric overflow is raised after the
 * write. neterr_ records that another station's lock refused an open or an append.
 */
#include "platform/db/work_areas.h"

#include <algorithm>
#include <cerrno>

#include "platform/db/dbf_header.h"
#include "platform/db/field_codec.h"
#include "platform/db/structure_table.h"
#include "platform/db/work_area.h"
#include "platform/errors/stop_request.h"
#include "platform/values/ascii_text.h"

namespace varn::db {

// Descriptions of the table-level faults this engine raises as DB_ERROR,
// beside the program's own ("database required", "lock required", "field
// numeric overflow", "index file corrupted"):
//   "database file corrupted"  a DBF whose header, count or records disagree
//   "memo file corrupted"      a DBT block number that leads nowhere
//   "read error", "write error" a failed read or write of a table file
//   "field definition error"   CREATE with a field list that is no table
//   "index required"           SEEK with no index open
namespace {

constexpr const char* kCorruptTable = "database file corrupted";
// Keeps rlock_waiting() from spinning while another station holds the record.
constexpr auto kRecordLockRetryPause = std::chrono::milliseconds(1);
constexpr const char* kCorruptMemo = "memo file corrupted";

// The position just after the last path separator of a DOS name.
size_t base_start(std::string_view name) {
  // A colon counts as a separator: in "C:\DATA\X.DBF" the base starts at 8, in "A:X" at 2.
  const size_t sep = name.find_last_of("\\:/");
  return sep == std::string_view::npos ? 0 : sep + 1;
}

bool has_extension(std::string_view name) {
  // The search starts at the base, so "DIR.1\FILE" has no extension, while "FILE." counts as
  // having one.
  return name.find('.', base_start(name)) != std::string_view::npos;
}

std::string with_extension(std::string_view dos_name, std::string_view ext) {
  std::string name(trim_blanks(dos_name));
  if (!has_extension(name)) name += ext;
  return name;
}

std::string replace_extension(std::string_view dos_name, std::string_view ext) {
  const size_t base = base_start(dos_name);
  // Without a dot, dot is npos and the whole name is kept; "DATA\CUST.DBF" with ".DBT" becomes
  // "DATA\CUST.DBT".
  const size_t dot = dos_name.find('.', base);
  return std::string(dos_name.substr(0, dot)) + std::string(ext);
}

bool ends_with(const std::string& file, const char* ext) {
  return file.size() >= 4 && ascii_upper(trim_blanks(file.substr(file.size() - 4))) == ext;
}

}  // namespace

WorkAreas::WorkAreas(const DosPaths& paths, ErrorDispatch& errors, Clock& clock)
    : paths_(paths), errors_(errors), clock_(clock) {}

// Takes begin() afresh each round because close_area() erases the entry.
WorkAreas::~WorkAreas() {
  while (!areas_.empty()) close_area(areas_.begin()->first);
}

WorkArea* WorkAreas::area(int number) {
  auto it = areas_.find(number);
  return it == areas_.end() ? nullptr : it->second.get();
}

void WorkAreas::select(int number) {
  if (number == 0) {  // the lowest free area
    // With areas 1 and 2 in use this stops at 3; with all in use it ends at kAreas + 1, which the
    // test below refuses, so the selection stays.
    for (number = 1; number <= kAreas && areas_.count(number) != 0; ++number) {
    }
  }
  if (number >= 1 && number <= kAreas) selected_ = number;
}

bool WorkAreas::used() const { return areas_.count(selected_) != 0; }

void WorkAreas::close_area(int number) {
  auto it = areas_.find(number);
  if (it == areas_.end()) return;
  WorkArea& a = *it->second;
  // The header's date is written while the table is still open, and only after a change made
  // through this area; its failure does not stop the close.
  if (a.modified() && !a.table().read_only()) (void)a.table().write_date(clock_.local().date);
  areas_.erase(it);  // closing the files releases this area's locks only
}

void WorkAreas::close() { close_area(selected_); }

void WorkAreas::close_all() {
  while (!areas_.empty()) close_area(areas_.begin()->first);
  selected_ = 1;
}

// ---- errors

std::string WorkAreas::dos_name_of(const std::string& host) const {
  // Turns a host path below the drive root into a DOS name: with root "/srv/c",
  // "/srv/c/data/cust.dbf" becomes "\DATA\CUST.DBF". A path outside the root is returned as it is.
  const std::string root = paths_.drive_root().string();
  // The character after the root must be a slash, or "/srv/c2/x" would pass as lying below
  // "/srv/c".
  if (host.empty() || !host.starts_with(root) || (host.size() > root.size() && host[root.size()] != '/' && !root.ends_with('/')))
    return host;
  std::string name;
  for (char c : std::string_view(host).substr(root.size())) name += c == '/' ? '\\' : c;
  if (!name.starts_with('\\')) name.insert(name.begin(), '\\');
  return ascii_upper(trim_blanks(name));
}

void WorkAreas::database_error(const std::string& description, Where where) {
  errors_.raise(RuntimeError::database_error(description), where);
}

void WorkAreas::type_mismatch(const char* model, Where where) {
  errors_.raise(RuntimeError::type_mismatch(model), where);
}

// True when the error procedure asks for another try, so the caller loops; false means give up.
bool WorkAreas::undefined_identifier(const std::string& name, Where where) {
  return errors_.raise(RuntimeError::undefined_identifier(name), where).retries();
}

bool WorkAreas::open_error(const char* model, const std::string& dos_name, int os_error,
                           bool refusal, Where where) {
  return errors_.raise(RuntimeError::open_error(model, paths_.full_name(dos_name), os_error, refusal), where)
      .retries();
}

void WorkAreas::fail(const Status& s, Where where) {
  // Success passes through silently, so callers may hand over any status unchecked.
  if (s.is_ok()) return;
  if (s.os_error() != 0) errors_.set_last_os_error(s.os_error());
  switch (s.code()) {
    // The file named in the status picks the description, so an absent memo file, which WorkArea
    // reports under the table's name, comes out as a database fault.
    case Status::Code::corruption:
      errors_.raise(RuntimeError::database_error(ends_with(s.file(), ".DBT")   ? kCorruptMemo
                                                 : ends_with(s.file(), ".NTX") ? "index file corrupted"
                                                                               : kCorruptTable,
                                                 dos_name_of(s.file())),
                    where);
      return;
    case Status::Code::busy: database_error("lock required", where); return;
    case Status::Code::invalid: database_error("field definition error", where); return;
    default:
      errors_.raise(RuntimeError::file_error(s.changes_file(), dos_name_of(s.file()), s.os_error()),
                    where);
      return;
  }
}

WorkArea* WorkAreas::need_table(Where where) {
  WorkArea* a = current();
  // The raise may return, so callers must still test for null.
  if (a == nullptr) database_error("database required", where);
  return a;
}

int WorkAreas::need_field(WorkArea*& a, std::string_view name, Where where) {
  for (;;) {
    // Looked up again each round, since the error procedure may open a table or select another
    // area before it asks for a retry. On success a is the area the index belongs to.
    a = current();
    if (a == nullptr) {
      database_error("database required", where);
      return -1;
    }
    const int i = a->field_index(name);
    if (i >= 0) return i;
    if (!undefined_identifier(ascii_upper(trim_blanks(name)), where)) return -1;
  }
}

// ---- opening and creating

bool WorkAreas::use(std::string_view dos_name, std::optional<bool> exclusive, Where where) {
  return open_table(dos_name, exclusive, DbfTable::Access::read_write, where);
}

bool WorkAreas::use_for_reading(std::string_view dos_name, Where where) {
  return open_table(dos_name, std::nullopt, DbfTable::Access::read_only, where);
}

bool WorkAreas::open_table(std::string_view dos_name, std::optional<bool> exclusive,
                           DbfTable::Access access, Where where) {
  neterr_ = false;
  // The area is emptied first, so a failed open leaves it with no table.
  close();
  const bool excl = exclusive.value_or(exclusive_default_);
  const std::string name = with_extension(dos_name, ".DBF");
  for (;;) {
    auto table = DbfTable::open(paths_.host(name), excl, access);
    if (!table) {
      const Status& s = table.status();
      if (s.is_corruption()) {
        fail(s, where);
        return false;
      }
      // Another station's open lock: the network flag, and an open error
      // that the error procedure hands back (skip) or retries.
      neterr_ = s.is_busy();
      const int code = s.is_busy() ? EACCES : s.os_error();
      if (open_error("USE", name, code, s.is_busy(), where)) {
        // Cleared again, so that a retry that succeeds does not leave the flag up.
        neterr_ = false;
        continue;
      }
      return false;
    }
    std::unique_ptr<DbtMemo> memo;
    if ((*table)->header().has_memo_fields()) {
      const std::string memo_name = replace_extension(name, ".DBT");
      auto opened = DbtMemo::open(paths_.host(memo_name), (*table)->read_only());
      if (!opened) {
        // A retry starts from the top: this round's table is let go on leaving the loop body and
        // opened anew.
        if (open_error("USE", memo_name, opened.status().os_error(), false, where)) continue;
        return false;
      }
      memo = std::move(opened.value());
    }
    auto a = std::make_unique<WorkArea>(std::move(table.value()), std::move(memo));
    // The area is registered only after it stands on its first record; on failure it is destroyed
    // and the selected area stays empty.
    Status s = a->go_top();
    if (!s) {
      fail(s, where);
      return false;
    }
    areas_[selected_] = std::move(a);
    return true;
  }
}

bool WorkAreas::create(std::string_view dos_name, const std::vector<FieldSpec>& fields, Where where) {
  const std::vector<FieldSpec> list = normalized(fields);
  // The list is checked before any file is made, so a bad one leaves nothing on disk.
  Status valid = DbfHeader::validate(list);
  if (!valid) {
    fail(valid, where);
    return false;
  }
  const std::string name = with_extension(dos_name, ".DBF");
  bool memo = false;
  for (const auto& f : list) memo = memo || f.type == FieldType::memo;
  for (;;) {
    // The memo file first: a table with memo fields never exists without it.
    std::string failed_name;
    Status s;
    // Without a memo field s keeps its starting value, success, and the table is created straight
    // away.
    if (memo) {
      failed_name = replace_extension(name, ".DBT");
      s = DbtMemo::create(paths_.host(failed_name));
    }
    if (s) {
      // failed_name follows the step under way, so the error names the file that failed.
      failed_name = name;
      s = DbfTable::create(paths_.host(name), list, clock_.local().date);
    }
    if (s) return true;
    if (!open_error("CREATE", failed_name, s.os_error(), false, where)) return false;
  }
}

// Builds the whole table in memory, header, records and end mark, and puts it on disk in one step.
// Nothing is written until every value has been encoded, so a wrong name or type leaves no file.
WorkAreas::NewTable WorkAreas::create_holding(std::string_view dos_name,
                                              const std::vector<FieldSpec>& fields,
                                              const std::vector<FieldValues>& records,
                                              Where where) {
  const std::vector<FieldSpec> list = normalized(fields);
  Status valid = DbfHeader::validate(list);
  // Memo texts would need a second file, which this one-file step does not make; an earlier fault
  // is kept.
  for (const FieldSpec& f : list)
    if (valid && f.type == FieldType::memo)
      valid = Status::invalid("memo field in a table made with its records");
  if (!valid) {
    fail(valid, where);
    return NewTable::failed;
  }
  const std::vector<FieldLayout> layout = DbfHeader::layout(list);
  const Date today = clock_.local().date;
  std::string file = DbfHeader::encode(list, today, static_cast<uint32_t>(records.size()));
  // Starts at 1 for the deletion byte: fields of 10 and 3 make records of 14 bytes.
  int record_length = 1;
  for (const FieldSpec& f : list) record_length += f.length;
  bool overflow = false;
  for (const FieldValues& record : records) {
    std::string bytes(static_cast<size_t>(record_length), ' ');
    for (const FieldValue& v : record) {
      const std::string name = ascii_upper(trim_blanks(v.field));
      auto f = std::find_if(layout.begin(), layout.end(),
                            [&](const FieldLayout& l) { return l.spec.name == name; });
      if (f == layout.end()) {
        undefined_identifier(name, where);
        return NewTable::failed;
      }
      const EncodeOutcome outcome = encode_field(f->spec, v.value, bytes.data() + f->offset);
      if (outcome == EncodeOutcome::type_mismatch) {
        type_mismatch("APPEND", where);
        return NewTable::failed;
      }
      // Remembered across all records and raised once, after the file exists.
      overflow = overflow || outcome == EncodeOutcome::overflow;
    }
    file += bytes;
  }
  file += DbfHeader::kEndOfFile;
  const std::string name = with_extension(dos_name, ".DBF");
  for (;;) {
    const Status s = TempFile::put_new(paths_.host(name), file, "DB");
    // A file of that name already there is an answer, not an error: the caller gets
    // NewTable::there and the error procedure is not called.
    if (s || s.os_error() == EEXIST) {
      if (s && overflow) database_error("field numeric overflow", where);
      return s ? NewTable::made : NewTable::there;
    }
    if (!open_error("CREATE", name, s.os_error(), false, where)) return NewTable::failed;
  }
}

// file and dos_name must mean the same file: the empty table is written through the one and
// opened, exclusively, by the other.
bool WorkAreas::create_table_in(TempFile& file, std::string_view dos_name,
                                const std::vector<FieldSpec>& fields, Where where) {
  const std::vector<FieldSpec> list = normalized(fields);
  Status valid = DbfHeader::validate(list);
  if (!valid) {
    fail(valid, where);
    return false;
  }
  const std::string name(dos_name);
  for (;;) {
    const Status s = DbfTable::create_in(file, list, clock_.local().date);
    if (s) break;
    if (!open_error("CREATE", name, s.os_error(), false, where)) return false;
  }
  return use(name, true, where);
}

bool WorkAreas::create_structure_table(TempFile& file, std::string_view dos_name, Where where) {
  close();
  return create_table_in(file, dos_name, structure_fields(), where);
}

bool WorkAreas::create_from(TempFile& file, std::string_view dos_name,
                            std::string_view structure_name, Where where) {
  close();
  const std::string source = with_extension(structure_name, ".DBF");
  std::vector<FieldSpec> fields;
  for (;;) {
    // Opened shared, and let go when this round of the loop ends, before the new table is made.
    auto table = DbfTable::open(paths_.host(source), false);
    if (!table) {
      if (table.status().is_corruption()) {
        fail(table.status(), where);
        return false;
      }
      const bool busy = table.status().is_busy();
      if (open_error("CREATE", source, busy ? EACCES : table.status().os_error(), false, where))
        continue;
      return false;
    }
    auto read = read_structure(**table);
    if (!read) {
      fail(read.status(), where);
      return false;
    }
    fields = std::move(read.value());
    break;
  }
  for (const FieldSpec& f : fields) {
    if (f.type == FieldType::memo) {
      // A memo file would need a temporary of its own.
      fail(Status::invalid("memo field in a table made from a structure"), where);
      return false;
    }
  }
  return create_table_in(file, dos_name, fields, where);
}

// ---- fields

int WorkAreas::field_count() const {
  auto it = areas_.find(selected_);
  return it == areas_.end() ? 0 : static_cast<int>(it->second->fields().size());
}

const FieldSpec& WorkAreas::field(int index) const {
  return areas_.at(selected_)->fields()[static_cast<size_t>(index)].spec;
}

int WorkAreas::field_index(std::string_view name) const {
  auto it = areas_.find(selected_);
  return it == areas_.end() ? -1 : it->second->field_index(name);
}

Value WorkAreas::get(std::string_view name, Where where) {
  WorkArea* a = nullptr;
  const int i = need_field(a, name, where);
  // The error has been raised already; an empty Value stands for the field.
  if (i < 0) return {};
  const FieldSpec& spec = a->fields()[i].spec;
  if (spec.type == FieldType::memo) {
    auto text = a->memo_text(i);
    if (!text) {
      fail(text.status(), where);
      return std::string();
    }
    return std::move(text.value());
  }
  return decode_field(spec, a->view().raw(i));
}

std::string WorkAreas::display(int index) const {
  auto it = areas_.find(selected_);
  if (it == areas_.end() || index < 0 || index >= static_cast<int>(it->second->fields().size()))
    return {};
  const WorkArea& a = *it->second;
  return display_field(a.fields()[index].spec, a.view().raw(index));
}

// An empty list succeeds without touching a, so callers must see to the table themselves.
bool WorkAreas::field_indexes(WorkArea*& a, const FieldValues& values, std::vector<int>& out,
                              Where where) {
  out.clear();
  for (const FieldValue& v : values) {
    const int i = need_field(a, v.field, where);
    if (i < 0) return false;
    out.push_back(i);
  }
  return true;
}

// values and fields run in parallel: fields[n] is the index found for values[n].field. The changes
// come out in the same order, and nothing is written to the table here.
bool WorkAreas::encode_values(const WorkArea& a, const FieldValues& values,
                              const std::vector<int>& fields, const char* model,
                              std::vector<FieldChange>& out, bool& overflow, Where where) {
  out.clear();
  overflow = false;
  for (size_t n = 0; n < values.size(); ++n) {
    const Value& value = values[n].value;
    const FieldSpec& spec = a.fields()[fields[n]].spec;
    if (spec.type == FieldType::memo) {
      // Memo text goes on at its full length; only other fields are made up to their width.
      if (!is_text(value)) {
        type_mismatch(model, where);
        return false;
      }
      out.push_back({fields[n], std::get<std::string>(value)});
      continue;
    }
    std::string bytes(static_cast<size_t>(spec.length), ' ');
    const EncodeOutcome outcome = encode_field(spec, value, bytes.data());
    if (outcome == EncodeOutcome::type_mismatch) {
      type_mismatch(model, where);
      return false;
    }
    // An overflow does not stop the change; the caller raises it after the write.
    overflow = overflow || outcome == EncodeOutcome::overflow;
    out.push_back({fields[n], std::move(bytes)});
  }
  return true;
}

void WorkAreas::put(std::string_view name, const Value& value, Where where) {
  // As a change of one field, a memo put this way may be written over its old text.
  put_fields({{std::string(name), value}}, where);
}

void WorkAreas::put_fields(const FieldValues& values, Where where) {
  WorkArea* a = nullptr;
  std::vector<int> fields;
  if (!field_indexes(a, values, fields, where)) return;
  // Only an empty list leaves a null here.
  if (a == nullptr) a = need_table(where);
  if (a == nullptr || a->eof()) return;  // the end record cannot be written
  if (!a->may_write()) {
    database_error("lock required", where);
    return;
  }
  std::vector<FieldChange> changes;
  bool overflow = false;
  if (!encode_values(*a, values, fields, "REPLACE", changes, overflow, where)) return;
  Status s = a->put_fields(changes, clock_);
  if (!s) {
    fail(s, where);
    return;
  }
  if (overflow) database_error("field numeric overflow", where);
}

// ---- record pointer

void WorkAreas::go_top(Where where) {
  // With no table open, moves do nothing and raise nothing.
  if (WorkArea* a = current()) fail(a->go_top(), where);
}
void WorkAreas::go_bottom(Where where) {
  if (WorkArea* a = current()) fail(a->go_bottom(), where);
}
void WorkAreas::go_to(uint32_t recno, Where where) {
  if (WorkArea* a = current()) fail(a->go_to(recno), where);
}
void WorkAreas::skip(int64_t n, Where where) {
  if (WorkArea* a = current()) fail(a->skip(n), where);
}
void WorkAreas::refresh(Where where) {
  if (WorkArea* a = current()) fail(a->refresh(), where);
}

bool WorkAreas::bof() const {
  auto it = areas_.find(selected_);
  return it == areas_.end() ? true : it->second->bof();
}
bool WorkAreas::eof() const {
  auto it = areas_.find(selected_);
  // No table counts as at the end, so a loop that runs until eof() stops at once.
  return it == areas_.end() ? true : it->second->eof();
}
bool WorkAreas::found() const {
  auto it = areas_.find(selected_);
  return it != areas_.end() && it->second->found();
}
uint32_t WorkAreas::recno() const {
  auto it = areas_.find(selected_);
  return it == areas_.end() ? 0 : it->second->recno();
}
uint32_t WorkAreas::reccount() const {
  auto it = areas_.find(selected_);
  return it == areas_.end() ? 0 : it->second->reccount();
}
bool WorkAreas::deleted() const {
  auto it = areas_.find(selected_);
  return it != areas_.end() && it->second->deleted();
}

// ---- changes and locks

bool WorkAreas::append_blank(Where where) { return append_record({}, where); }

bool WorkAreas::append_record(const FieldValues& values, Where where) {
  neterr_ = false;
  WorkArea* a = need_table(where);
  if (a == nullptr) return false;
  std::vector<int> fields;
  std::vector<FieldChange> changes;
  bool overflow = false;
  // Names and values are settled before the append, so a bad one adds no record.
  if (!field_indexes(a, values, fields, where) ||
      !encode_values(*a, values, fields, "APPEND", changes, overflow, where))
    return false;
  Status s = a->append_record(changes, clock_.local().date, clock_);
  // A refusal sets only the flag; it raises no error.
  if (s.is_busy()) {
    neterr_ = true;
    return false;
  }
  if (!s) {
    fail(s, where);
    return false;
  }
  if (overflow) database_error("field numeric overflow", where);
  return true;
}

bool WorkAreas::rlock(Where where) {
  WorkArea* a = current();
  if (a == nullptr) return false;
  Status s = a->rlock();
  // Held by another station: a plain false, with no error raised.
  if (s.is_busy()) return false;
  fail(s, where);
  return s.is_ok();
}

bool WorkAreas::rlock_waiting(Where where) {
  for (;;) {
    WorkArea* a = current();
    if (a == nullptr) return false;
    Status s = a->rlock();
    // Any outcome but busy ends the wait; a fault is raised and answers false.
    if (!s.is_busy()) {
      fail(s, where);
      return s.is_ok();
    }
    // Gives a stop request its chance between tries, since the wait has no limit of its own.
    stop_request::leave_if_raised();
    clock_.sleep_for(kRecordLockRetryPause);
  }
}

bool WorkAreas::flock(Where where) {
  WorkArea* a = current();
  if (a == nullptr) return false;
  Status s = a->flock();
  if (s.is_busy()) return false;
  fail(s, where);
  return s.is_ok();
}

void WorkAreas::unlock() {
  if (WorkArea* a = current()) a->unlock();
}

void WorkAreas::delete_record(Where where) { mark_deleted(true, where); }

void WorkAreas::recall(Where where) { mark_deleted(false, where); }

void WorkAreas::mark_deleted(bool deleted, Where where) {
  WorkArea* a = need_table(where);
  // The end record has no byte to mark on disk, so it is passed over quietly.
  if (a == nullptr || a->eof()) return;
  if (!a->may_write()) {
    database_error("lock required", where);
    return;
  }
  fail(a->set_deleted(deleted), where);
}

bool WorkAreas::locate(const std::function<bool(const RecordView&)>& condition, Where where) {
  WorkArea* a = need_table(where);
  if (a == nullptr) return false;
  Status s = a->locate(condition);
  fail(s, where);
  // found() can be set although reading the hit failed, so the status is tested too.
  return s.is_ok() && a->found();
}

void WorkAreas::commit(Where where) {
  // Goes through the open areas, not only the selected one, and stops at the first failure,
  // leaving later ones unsynced.
  for (auto& [number, a] : areas_) {
    Status s = a->sync();
    if (!s) {
      fail(s, where);
      return;
    }
  }
}

void WorkAreas::register_function(const std::string& name, KeyFunction function) {
  // Stored under the trimmed name in capitals; registering it again replaces the earlier function.
  functions_[ascii_upper(trim_blanks(name))] = std::move(function);
}

}  // namespace varn::db

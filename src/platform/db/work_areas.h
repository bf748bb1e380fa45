// WorkAreas: the table services as the program calls them.
//
// Numbered work areas (1..250), one selected. Each holds at most one open
// table (DBF, with its DBT memo file when it has memo fields), its open
// indexes (NTX; the first is the controlling order) and its record pointer.
// Every operation works on the selected area.
//
// Failures are run-time errors raised through ErrorDispatch with the line of
// the calling statement (Where); the service then acts on the error policy's
// answer (an open error answered retry is tried again, skip skips the open).
// Expected conditions are results and flags: a table open refused because
// another station holds the file sets neterr() and raises an open error with
// model "USE" and network_refusal set (the error policy skips it);
// an append refused by another station's lock answers false with neterr().
//
// Stations share files through the lock protocol of db/lock_layout.h. The
// service never retries a lock by itself.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/db/dbf_table.h"
#include "platform/db/field.h"
#include "platform/db/ntx_index.h"
#include "platform/db/record_view.h"
#include "platform/errors/error_dispatch.h"
#include "platform/errors/status.h"
#include "platform/files/dos_path.h"
#include "platform/files/temp_file.h"
#include "platform/values/value.h"

namespace varn::db {

class WorkArea;  // one area's open table, indexes and pointer (work_area.h)

// A field named and the value to store in it, for the commands that write
// several fields at once: APPEND with values, REPLACE of several fields.
struct FieldValue {
  std::string field;
  Value value;
};
using FieldValues = std::vector<FieldValue>;

class WorkAreas {
 public:
  static constexpr int kAreas = 250;
  // A function that key expressions may call, such as FCINDEX().
  using KeyFunction = std::function<Value()>;

  WorkAreas(const DosPaths& paths, ErrorDispatch& errors, Clock& clock);
  ~WorkAreas();
  WorkAreas(const WorkAreas&) = delete;
  WorkAreas& operator=(const WorkAreas&) = delete;

  // Selecting.
  void select(int area);
  int selected() const { return selected_; }

  // SET EXCLUSIVE: whether a plain use() opens for exclusive use (on at start).
  void set_exclusive(bool on) { exclusive_default_ = on; }

  // USE: opens a table in the selected area, closing what was open there.
  // ".DBF" is added to a name without extension. exclusive: nullopt follows
  // set_exclusive. Returns true iff the table is open afterwards.
  bool use(std::string_view dos_name, std::optional<bool> exclusive = std::nullopt,
           Where where = Where::current());
  // USE of a table the program only reads (the colour file): as use(), but
  // the table is opened read-only, so a symbolic link in its place is
  // followed as reads do elsewhere (nothing is ever written through it).
  bool use_for_reading(std::string_view dos_name, Where where = Where::current());
  bool neterr() const { return neterr_; }
  bool used() const;  // a table is open in the selected area
  void close();       // the selected area
  void close_all();   // every area; area 1 becomes selected

  // CREATE <name>: a new, empty structure table (FIELD_NAME C10, FIELD_TYPE
  // C1, FIELD_LEN N3, FIELD_DEC N3) written into file, a temporary the
  // caller made for it on the drive and holds while the table is in use (so
  // no other station shares it, and none takes it for a killed station's
  // leftover); it is opened by its name, dos_name, exclusively, in the
  // selected area. True iff it is open.
  bool create_structure_table(TempFile& file, std::string_view dos_name,
                              Where where = Where::current());
  // CREATE <name> FROM <structure>: a new table whose fields are the records
  // of the structure table (an empty FIELD_DEC is 0), written into file as
  // above, and left open, exclusively, in the selected area. True iff it is
  // open.
  bool create_from(TempFile& file, std::string_view dos_name, std::string_view structure_name,
                   Where where = Where::current());
  // CREATE of a new table holding records (the fields each names, the
  // others blank), put in place as one new file, whole, under its name
  // (TempFile::put_new): never replacing, so a table another station made
  // meanwhile stands (there). A field list that is no table, a field a
  // record lacks or a value of the wrong type is its run-time error and
  // nothing is written; a failure to make the file is the create error
  // naming the table, tried again while answered true. Left closed.
  enum class NewTable { made, there, failed };
  NewTable create_holding(std::string_view dos_name, const std::vector<FieldSpec>& fields,
                          const std::vector<FieldValues>& records, Where where = Where::current());
  // A new table from a field list, left closed. Built under a temporary name
  // and renamed into place. True iff the table was made.
  bool create(std::string_view dos_name, const std::vector<FieldSpec>& fields,
              Where where = Where::current());

  // Fields of the selected area's table.
  int field_count() const;
  const FieldSpec& field(int index) const;  // 0-based; Pre: index < field_count()
  // The field's index, or -1 when the table has no such field (no error).
  int field_index(std::string_view name) const;

  // Record pointer. reccount() is the header's count as last read; moves past
  // the end and refresh() read it afresh.
  void go_top(Where where = Where::current());
  void go_bottom(Where where = Where::current());
  void go_to(uint32_t recno, Where where = Where::current());
  void skip(int64_t n = 1, Where where = Where::current());
  bool bof() const;
  bool eof() const;
  bool found() const;
  uint32_t recno() const;  // reccount() + 1 at the end
  uint32_t reccount() const;
  void refresh(Where where = Where::current());  // reads the record count afresh
  bool deleted() const;

  // Field values: text blank-padded to the width, dates as Date, numbers,
  // logicals, memo text. A name the table lacks raises "undefined
  // identifier"; no table raises "database required".
  Value get(std::string_view field, Where where = Where::current());
  // The field as stored, for display (C as stored, D as MM/DD/YY, N and L as
  // stored, M as "<memo>" or blanks when empty).
  std::string display(int field_index) const;
  // REPLACE: on a shared table the current record (or the whole file) must
  // be locked ("lock required"). Text is cut or padded to the width; memo
  // text is written to the DBT.
  void put(std::string_view field, const Value& value, Where where = Where::current());
  // REPLACE of several fields at once: the current record written once with
  // every value (memo texts go to the memo file first), so that no station
  // ever reads it with some of them changed. Rules as for put; a field the
  // table lacks or a value of the wrong type writes nothing.
  void put_fields(const FieldValues& values, Where where = Where::current());

  // APPEND BLANK: a new blank record at the end, which becomes current and
  // (on a shared table) stays locked for this area. False, with neterr() set
  // and nothing written, when another station's lock refuses it.
  bool append_blank(Where where = Where::current());
  // APPEND with values: a new record at the end holding values (the other
  // fields blank), written whole in the append itself, before the record
  // count shows it (DbfTable::append_record): an append that fails or is
  // cut off leaves no record, and no station ever sees the record blank or
  // half written. Otherwise as append_blank: the record becomes current and
  // stays locked on a shared table; false, with neterr() set and nothing
  // written, when another station's lock refuses it; false after the
  // run-time error when a field is unknown or a value of the wrong type
  // (nothing written) or the append fails.
  bool append_record(const FieldValues& values, Where where = Where::current());
  // RLOCK: locks the current record, releasing the area's other record
  // lock. True iff granted. UNLOCK releases the area's locks.
  bool rlock(Where where = Where::current());
  // RLOCK asked again, a millisecond apart, for as long as another station
  // holds the record: the lock of the program's writes, which waits without
  // limit. False only when there is no table or the lock failed otherwise
  // (an error the error procedures were given).
  bool rlock_waiting(Where where = Where::current());
  // FLOCK: locks the whole table for this area (releasing its record lock).
  // True iff granted.
  bool flock(Where where = Where::current());
  void unlock();
  // DELETE / RECALL of the current record (record lock rules as for put).
  void delete_record(Where where = Where::current());
  void recall(Where where = Where::current());

  // LOCATE: from the first record forward, marked records included, the first
  // record for which condition holds; the pointer stays there (found() true)
  // or at the end. Reads the table in large blocks.
  bool locate(const std::function<bool(const RecordView&)>& condition,
              Where where = Where::current());

  // Indexes. index_on builds a new index file on the key expression for the
  // open table, calling per_key after each key evaluated (with the record
  // pointer on that record), and leaves it open as the controlling order.
  void index_on(std::string_view key_expression, std::string_view ntx_name,
                const std::function<void()>& per_key = {}, Where where = Where::current());
  // The same for an index that is missing, safe among stations: built under
  // the table's index-build lock, only while the index is still missing,
  // and put in place only where none stands. A station that finds the index
  // there (another built it meanwhile) opens it as SET INDEX does, without
  // calling per_key.
  void index_on_missing(std::string_view key_expression, std::string_view ntx_name,
                        const std::function<void()>& per_key = {}, Where where = Where::current());
  // SET INDEX TO: opens an index; its key comes from the file's expression.
  void set_index(std::string_view ntx_name, Where where = Where::current());
  void close_indexes();
  // SEEK on the controlling index: found() tells an exact match; soft leaves
  // the pointer on the next greater key instead of the end.
  bool seek(std::string_view key, bool soft = false, Where where = Where::current());

  // SEEK, and when the key is missing, APPEND of a record holding values
  // (written whole, as append_record), as one step among stations: after a
  // seek that misses, the table's key-add lock (db/lock_layout.h), which
  // every station adding this way takes, is waited for and the seek made
  // again once it is held; the record is appended only when the key is
  // still missing, and the lock released once the record and its keys are
  // in place. So two stations adding one key make one record, and the one
  // that waited uses it. found: on the record found; added: on the new
  // record, locked for this area; refused: the key-add lock or the new
  // record's lock held by another station (neterr() set, nothing written)
  // or a run-time error raised. Pre: values give the record the key.
  enum class KeyedAppend { found, added, refused };
  KeyedAppend seek_or_append(std::string_view key, const FieldValues& values,
                             Where where = Where::current());

  // The type letter of an expression's value for the current record: C, M,
  // N, D, L, or U when it cannot be evaluated (TYPE()).
  char expression_type(std::string_view expression) const;
  void register_function(const std::string& name, KeyFunction function);

  // COMMIT: every open table's data, memo and index written through to disk.
  void commit(Where where = Where::current());

  // Direct access for the engine's own users (browse, tests).
  WorkArea* area(int number);
  WorkArea* current() { return area(selected_); }

 private:
  // Run-time errors raised by the services. Each that returns tells whether
  // the error policy asked for the operation to be tried again.
  void database_error(const std::string& description, Where where);
  // The DOS full name of a host path on the drive ("\VARNPOS\PASSWORD.DBF"),
  // or the host path itself when it lies elsewhere.
  std::string dos_name_of(const std::string& host) const;
  bool open_error(const char* model, const std::string& dos_name, int os_error, bool refusal,
                  Where where);
  // A failed engine Status as its run-time error: corruption of the table or
  // its memo, a failed read or write.
  void fail(const Status& status, Where where);
  // "type mismatch" for the command model names (REPLACE, INDEX).
  void type_mismatch(const char* model, Where where);
  // "undefined identifier" naming name; true iff the name is to be looked up
  // again.
  bool undefined_identifier(const std::string& name, Where where);
  // The fields the values name, in out (need_field for each). False when
  // one stays unknown.
  bool field_indexes(WorkArea*& area, const FieldValues& values, std::vector<int>& out,
                     Where where);
  // The values as changes of those fields, in out. False after the
  // type mismatch of a value of the wrong type; overflow tells a number too
  // wide for its field (stored as stars).
  bool encode_values(const WorkArea& area, const FieldValues& values, const std::vector<int>& fields,
                     const char* model, std::vector<FieldChange>& out, bool& overflow, Where where);
  // DELETE and RECALL: sets or clears the current record's deletion mark,
  // which needs its lock.
  void mark_deleted(bool deleted, Where where);
  // The selected area, or nullptr after raising "database required".
  WorkArea* need_table(Where where);
  // The field's index in the selected area; raises "undefined identifier"
  // (tried again while answered true) and answers -1 when it stays unknown.
  int need_field(WorkArea*& area, std::string_view name, Where where);
  // INDEX ON with the new index put in place as placement says; answers
  // false when it found another station's index there instead.
  bool build_index(std::string_view key_expression, const std::string& ntx_name,
                   const std::function<void()>& per_key, NtxIndex::Placement placement,
                   Where where);
  // CREATE of a table without memo fields into a temporary the caller
  // holds, opened exclusively in the selected area.
  bool create_table_in(TempFile& file, std::string_view dos_name,
                       const std::vector<FieldSpec>& fields, Where where);
  // USE with the table's access (see DbfTable::open).
  bool open_table(std::string_view dos_name, std::optional<bool> exclusive,
                  DbfTable::Access access, Where where);
  // Closes an area, writing the last-update date of a table it changed.
  void close_area(int number);

  const DosPaths& paths_;
  ErrorDispatch& errors_;
  Clock& clock_;
  std::map<int, std::unique_ptr<WorkArea>> areas_;
  std::map<std::string, KeyFunction> functions_;
  int selected_ = 1;
  bool exclusive_default_ = true;
  bool neterr_ = false;
};

}  // namespace varn::db

// UserTable: a module's password table (suite/password_table.h) opened as a
// station opens it, shared, for the changes of varnpas-user. Every change
// keeps the stations' rules: a change of a record is made under that
// record's lock, with the record read afresh once the lock is held, in one
// record write; an add is one whole-record append (the record written
// before the count shows it). A hold of another station (the table opened
// exclusively, the record or the append locked) is waited for until the
// deadline, then busy, its message naming the hold.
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
#include "platform/db/dbf_table.h"
#include "platform/errors/result.h"
#include "platform/values/date.h"
#include "platform/values/value.h"

namespace varn::user_tool {

// One record as list shows it: the texts as stored (code page 437, trailing
// blanks removed), never the password.
struct UserRecord {
  uint32_t recno = 0;
  bool marked = false;
  std::string name, program, exclude, comment, last_time;
  std::optional<Date> date, last_date;
};

class UserTable {
 public:
  // Opens the table shared, waiting while another station holds it
  // exclusively (busy after the deadline). invalid for a table without the
  // text fields NAME and PASSWORD. dos_name names the table in messages.
  static Result<std::unique_ptr<UserTable>> open(const std::filesystem::path& file,
                                                 std::string dos_name, Clock& clock,
                                                 Clock::TimePoint deadline);

  const std::string& dos_name() const { return dos_name_; }
  // The width of a field, at most the form's own width for it; 0 when the
  // table has no such field.
  int width(std::string_view field, int form_width) const;

  // Every record, in record order (the count read afresh).
  Result<std::vector<UserRecord>> users() const;
  // The records whose NAME, blanks at both ends trimmed, is name so trimmed.
  Result<std::vector<uint32_t>> records_named(std::string_view name) const;

  // Changes record recno: its lock waited for until the deadline (busy:
  // "record N is locked by another station"), the record read afresh;
  // invalid when it no longer holds the name (another station changed it
  // meanwhile), else edit changes its bytes (deletion byte first) and they
  // are written in one write; when that write fails, the record as read is
  // written back. The lock is released on every way out.
  Status change(uint32_t recno, std::string_view name,
                const std::function<void(std::string&)>& edit, Clock::TimePoint deadline);
  // Appends record whole (DbfTable::append_record), waiting for the append's
  // locks until the deadline. Returns the new record's number.
  Result<uint32_t> append(std::string_view record, Clock::TimePoint deadline);

  // A blank record, and a field of a record set to a value (a field the
  // table lacks is left alone; text is cut or padded to the field).
  std::string blank_record() const {
    return std::string(static_cast<size_t>(table_->record_length()), ' ');
  }
  void put(std::string& record, std::string_view field, const Value& value) const;
  // A field of a record as stored (empty when the table lacks it).
  std::string_view raw(std::string_view record, std::string_view field) const;

 private:
  UserTable(std::unique_ptr<db::DbfTable> table, std::string dos_name, Clock& clock)
      : table_(std::move(table)), dos_name_(std::move(dos_name)), clock_(clock) {}
  const db::FieldLayout* layout(std::string_view field) const;
  // Runs attempt until it is not busy or the deadline has passed.
  Status retry_while_busy(const std::function<Status()>& attempt, Clock::TimePoint deadline);

  std::unique_ptr<db::DbfTable> table_;
  std::string dos_name_;
  Clock& clock_;
};

}  // namespace varn::user_tool

#include "user_tool/user_table.h"

#include <algorithm>
#include <chrono>

#include "platform/db/field_codec.h"
#include "platform/values/ascii_text.h"

namespace varn::user_tool {

namespace {

// A station holds a record or the append for the few writes of a change:
// trying again often finds it free at once.
constexpr std::chrono::milliseconds kRetryPause{5};

std::string stored_text(std::string_view raw) { return std::string(trim_right_blanks(raw)); }

}  // namespace

Result<std::unique_ptr<UserTable>> UserTable::open(const std::filesystem::path& file,
                                                   std::string dos_name, Clock& clock,
                                                   Clock::TimePoint deadline) {
  std::unique_ptr<db::DbfTable> table;
  for (;;) {
    auto opened = db::DbfTable::open(file, false);
    if (opened) {
      table = std::move(*opened);
      break;
    }
    if (!opened.status().is_busy()) return opened.status().with_file(dos_name);
    if (clock.now() >= deadline)
      return Status::busy(dos_name,
                          "held exclusively by another station (the table is opened by it alone)");
    clock.sleep_for(kRetryPause);
  }
  std::unique_ptr<UserTable> opened(new UserTable(std::move(table), std::move(dos_name), clock));
  for (const char* field : {"NAME", "PASSWORD"}) {
    const db::FieldLayout* f = opened->layout(field);
    if (f == nullptr || f->spec.type != db::FieldType::character)
      return Status::invalid(opened->dos_name_ + ": no text field " + field +
                             ", so no password table");
  }
  return opened;
}

const db::FieldLayout* UserTable::layout(std::string_view field) const {
  for (const db::FieldLayout& f : table_->fields())
    if (f.spec.name == field) return &f;
  return nullptr;
}

int UserTable::width(std::string_view field, int form_width) const {
  const db::FieldLayout* f = layout(field);
  return f == nullptr ? 0 : std::min(form_width, f->spec.length);
}

std::string_view UserTable::raw(std::string_view record, std::string_view field) const {
  const db::FieldLayout* f = layout(field);
  if (f == nullptr) return {};
  return record.substr(static_cast<size_t>(f->offset), static_cast<size_t>(f->spec.length));
}

void UserTable::put(std::string& record, std::string_view field, const Value& value) const {
  const db::FieldLayout* f = layout(field);
  if (f == nullptr || f->spec.type == db::FieldType::memo) return;
  (void)db::encode_field(f->spec, value, record.data() + f->offset);
}

Result<std::vector<UserRecord>> UserTable::users() const {
  if (Status s = table_->refresh_count(); !s) return s.with_file(dos_name_);
  std::vector<UserRecord> users;
  auto text = [&](const db::RecordView& r, std::string_view field) {
    return stored_text(raw(r.bytes(), field));
  };
  auto date = [&](const db::RecordView& r, std::string_view field) -> std::optional<Date> {
    const db::FieldLayout* f = layout(field);
    if (f == nullptr || f->spec.type != db::FieldType::date) return std::nullopt;
    return Date::from_dtos(raw(r.bytes(), field));
  };
  auto scanned = table_->scan(1, table_->record_count(), [&](const db::RecordView& r) {
    users.push_back({r.recno(), r.deleted(), text(r, "NAME"), text(r, "PROGRAM"),
                     text(r, "EXCLUDE"), text(r, "COMMENT"), text(r, "LASTTIME"), date(r, "DATE"),
                     date(r, "LASTDATE")});
    return false;
  });
  if (!scanned) return scanned.status().with_file(dos_name_);
  return users;
}

Result<std::vector<uint32_t>> UserTable::records_named(std::string_view name) const {
  if (Status s = table_->refresh_count(); !s) return s.with_file(dos_name_);
  const std::string_view wanted = trim_blanks(name);
  std::vector<uint32_t> found;
  auto scanned = table_->scan(1, table_->record_count(), [&](const db::RecordView& r) {
    if (trim_blanks(raw(r.bytes(), "NAME")) == wanted) found.push_back(r.recno());
    return false;
  });
  if (!scanned) return scanned.status().with_file(dos_name_);
  return found;
}

Status UserTable::retry_while_busy(const std::function<Status()>& attempt,
                                   Clock::TimePoint deadline) {
  for (;;) {
    Status s = attempt();
    if (!s.is_busy() || clock_.now() >= deadline) return s;
    clock_.sleep_for(kRetryPause);
  }
}

Status UserTable::change(uint32_t recno, std::string_view name,
                         const std::function<void(std::string&)>& edit, Clock::TimePoint deadline) {
  Status locked = retry_while_busy([&] { return table_->lock_record(recno); }, deadline);
  if (locked.is_busy())
    return Status::busy(dos_name_,
                        "record " + std::to_string(recno) + " is locked by another station");
  if (!locked) return locked.with_file(dos_name_);
  // Nothing read before the lock is trusted.
  Status s = table_->refresh_count();
  std::string record;
  if (s && recno > table_->record_count())
    s = Status::invalid("record " + std::to_string(recno) + " is gone");
  if (s) s = table_->read_record(recno, record);
  if (s && trim_blanks(raw(record, "NAME")) != trim_blanks(name))
    s = Status::invalid("record " + std::to_string(recno) +
                        " was changed by another station meanwhile");
  if (s) {
    std::string changed = record;
    edit(changed);
    s = table_->write_record(recno, changed);
    // A write cut off after part of the record leaves that part; the record
    // as it was, which this lock has kept as it is, goes back (best effort:
    // the failure is what is reported).
    if (!s) (void)table_->write_record(recno, record);
  }
  table_->unlock_record(recno);
  return s.with_file(dos_name_);
}

Result<uint32_t> UserTable::append(std::string_view record, Clock::TimePoint deadline) {
  uint32_t recno = 0;
  Status s = retry_while_busy(
      [&] {
        auto appended = table_->append_record(record, clock_.local().date, clock_);
        if (!appended) return appended.status();
        recno = *appended;
        return Status::ok();
      },
      deadline);
  if (s.is_busy()) return Status::busy(dos_name_, "the append is locked by another station");
  if (!s) return s.with_file(dos_name_);
  table_->unlock_record(recno);
  return recno;
}

}  // namespace varn::user_tool

/*
 * Opens a table, compares its header with the file behind that same descriptor, and turns what
 * differs into findings. A missing file passes in silence, while one that cannot be opened or
 * decoded ends with a finding and no table. A shape that looks wrong is read again before it is
 * reported, since a station may be writing. A table with a shape finding is still handed back, so
 * the caller can go on with its fields and records.
 */
#include "check/table_check.h"

#include <chrono>
#include <thread>

namespace varn::check {

namespace {

// A station's append writes the record and the end mark, then the count: a
// shape seen in between is gone a moment later. One that stays is damage.
constexpr int kLooks = 5;
// Five looks have at most four pauses between them, so one table holds the check up for about 200
// ms at most.
constexpr auto kPause = std::chrono::milliseconds(50);

bool same(const TableShape& a, const TableShape& b) {
  return a.file_size == b.file_size && a.header.record_count == b.header.record_count &&
         a.whole_records == b.whole_records && a.end_mark == b.end_mark;
}

}  // namespace

// Names are compared exactly, case included, and the first of two equal ones wins.
int CheckedTable::field(std::string_view name) const {
  const auto& fields = shape.header.fields;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].spec.name == name) return static_cast<int>(i);
  }
  return -1;
}

std::optional<CheckedTable> check_table(const CheckedFile& file, const TableRole& role, Findings& findings) {
  OpenedFile opened = OpenedFile::open(file);
  switch (opened.state()) {
    case OpenedFile::State::regular: break;
    case OpenedFile::State::missing:
    case OpenedFile::State::unreachable: return std::nullopt;  // its directory is reported
    case OpenedFile::State::link:
      findings.add({file, "link", Severity::error, opened.refusal(role.what)});
      return std::nullopt;
    default: findings.add({file, role.kind, Severity::error, opened.refusal(role.what)}); return std::nullopt;
  }
  auto table = db::DbfTable::open_for_reading(opened.path());
  if (!table) {
    const Status& s = table.status();
    findings.add({file, role.kind, Severity::error,
                  s.is_corruption() ? "damaged header: " + with_host_path(s.message(), opened, file)
                                    : "cannot be read: " + with_host_path(s.to_string(), opened, file)});
    return std::nullopt;
  }
  CheckedTable t{file, std::move(opened), {}, std::move(*table)};
  const int fd = t.opened.fd();
  Result<TableShape> shape = read_table_shape(fd, file.host);
  for (int look = 1; shape && !shape->sound() && look < kLooks; ++look) {
    std::this_thread::sleep_for(kPause);
    Result<TableShape> again = read_table_shape(fd, file.host);
    // Two equal looks in a row are taken as lasting damage and end the loop early; a shape that
    // changed replaces the old one and is judged afresh.
    if (again && same(*again, *shape)) break;
    shape = std::move(again);
  }
  if (!shape) {
    findings.add({file, role.kind, Severity::error, "damaged header: " + shape.status().message()});
    return std::nullopt;
  }
  t.shape = std::move(*shape);
  // The shifted start comes before the count: with a wrong header length the record offsets are
  // wrong too, so a repair of the count would act on misplaced bytes. This finding therefore
  // carries no repair action.
  if (t.shape.shifted_start != 0) {
    findings.add({file, "header-length", Severity::error,
                  "the header length " + std::to_string(t.shape.header.header_length) +
                      " puts the records where they do not lie: after the field descriptors they begin at byte " +
                      std::to_string(t.shape.shifted_start) +
                      ", so the stations read every field shifted (restore the table from a backup, or set the "
                      "header length at byte 8 to " + std::to_string(t.shape.shifted_start) + ")"});
  } else if (!t.shape.sound()) {
    Finding f{file, "record-count", t.shape.only_uncounted() ? Severity::warning : Severity::error,
              shape_problem(t.shape)};
    f.action = RepairAction::fix_record_count;
    f.repair = shape_repair(t.shape, role.needed);
    f.table = file.access;
    f.needed_fields = role.needed;
    findings.add(std::move(f));
  }
  return t;
}

}  // namespace varn::check

/*
 * Checks one table's header against its file without taking a lock. check_table opens the table
 * for the caller, then reads its shape through a second descriptor, looking again while the shape
 * is unsound, since a station may be in the middle of an append. An unsound shape becomes a
 * repairable finding, yet the table is still returned.
 */
#include "check/table_check.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace varn::check {

namespace {

// A station's append writes the record and the end mark, then the count: a
// shape seen in between is gone a moment later. One that stays is damage.
constexpr int kLooks = 5;
// A steady damaged shape costs one pause; one that keeps changing costs four, 200 ms in all.
constexpr auto kPause = std::chrono::milliseconds(50);

// Compares the values an append moves, so two equal looks mean no append showed between them.
bool same(const TableShape& a, const TableShape& b) {
  return a.file_size == b.file_size && a.header.record_count == b.header.record_count &&
         a.whole_records == b.whole_records && a.end_mark == b.end_mark;
}

}  // namespace

int CheckedTable::field(std::string_view name) const {
  const auto& fields = shape.header.fields;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].spec.name == name) return static_cast<int>(i);
  }
  return -1;
}

std::optional<CheckedTable> check_table(const CheckedFile& file, const std::string& kind,
                                        Findings& findings) {
  auto opened = db::DbfTable::open_for_reading(file.host);
  if (!opened) {
    const Status& s = opened.status();
    findings.add({file, kind, Severity::error,
                  s.is_corruption() ? "damaged header: " + s.message()
                                    : "cannot be read: " + s.to_string()});
    return std::nullopt;
  }
  CheckedTable t{file, {}, std::move(*opened)};
  const int fd = ::open(file.host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    findings.add({file, kind, Severity::error, "cannot be read"});
    return std::nullopt;
  }
  Result<TableShape> shape = read_table_shape(fd, file.host);
  for (int look = 1; shape && !shape->sound() && look < kLooks; ++look) {
    std::this_thread::sleep_for(kPause);
    Result<TableShape> again = read_table_shape(fd, file.host);
    // Two equal looks settle it as damage. Otherwise the newer result takes over, even a failed
    // one, which ends the loop and is reported below.
    if (again && same(*again, *shape)) break;
    shape = std::move(again);
  }
  ::close(fd);
  if (!shape) {
    findings.add({file, kind, Severity::error, "damaged header: " + shape.status().message()});
    return std::nullopt;
  }
  t.shape = std::move(*shape);
  if (!t.shape.sound()) {
    Finding f{file, "record-count", Severity::error, shape_problem(t.shape)};
    f.action = RepairAction::fix_record_count;
    f.repair = shape_repair(t.shape);
    f.table = file.host;
    findings.add(std::move(f));
  }
  return t;
}

}  // namespace varn::check

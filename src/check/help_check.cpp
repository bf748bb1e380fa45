/*
 * Checks one help table, its index and its memo file in a single pass, repeated when a station's
 * change shows. check_help_table picks the table and decides which attempt to report; check_once
 * makes one attempt, with the index walk in a second thread, and compares the Marks read before
 * and after it.
 */
#include "check/help_check.h"

#include <fcntl.h>
#include <unistd.h>

#include <thread>

#include "check/index_check.h"
#include "check/memo_check.h"
#include "check/record_blocks.h"
#include "check/table_check.h"
#include "help/varnhelp.h"
#include "platform/db/byte_order.h"
#include "platform/db/ntx_header.h"

namespace varn::check {

namespace {

constexpr int kAttempts = 3;

// What a station's change moves: the table's count and the index's counter.
struct Marks {
  uint32_t count = 0;
  uint16_t counter = 0;
  friend bool operator==(const Marks&, const Marks&) = default;
};

// A file that cannot be opened or read in full leaves its mark at 0, so an index missing both
// times compares equal.
Marks read_marks(const CheckedFile& table, const CheckedFile& index) {
  Marks m;
  char bytes[8];
  // The size also tells the two apart: 4 bytes at offset 4 are the count, 2 bytes at offset 2 the
  // counter.
  for (auto [file, at, size] : {std::tuple{&table, 4, 4}, {&index, 2, 2}}) {
    const int fd = ::open(file->host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) continue;
    if (::pread(fd, bytes, static_cast<size_t>(size), at) == size) {
      if (size == 4) m.count = db::get_u32(bytes);
      else m.counter = db::get_u16(bytes);
    }
    ::close(fd);
  }
  return m;
}

// One check of the three files; true iff nothing moved meanwhile. The
// index is walked in a thread of its own while the table is read;
// index_made_anew tells that it was replaced meanwhile, so went unchecked.
bool check_once(const std::string& name, const Suite& suite, Findings& findings, bool& index_made_anew) {
  const CheckedFile dbf = suite.file(name + ".DBF");
  const CheckedFile ntx = suite.file(name + ".NTX");
  const Marks before = read_marks(dbf, ntx);
  std::optional<CheckedTable> table = check_table(dbf, "help-table", findings);
  if (!table) return read_marks(dbf, ntx) == before;
  IndexCheck index(ntx, *table, kHelpIndexKey);
  const bool index_there = index.prepare();
  Findings walked;
  bool index_sound = false;
  std::thread walker;
  // The walk uses the header that prepare read, so it starts after it, and adds to Findings of its
  // own, as that class has no lock.
  if (index_there) walker = std::thread([&] { index_sound = index.walk(walked); });
  Findings opened;
  MemoCheck memo(suite.file(name + ".DBT"), *table);
  const bool memo_open = table->shape.header.has_memo_fields() && memo.open(opened);
  Status scanned = Status::ok();
  if (index_there || memo_open) {
    scanned = for_each_record(*table->table, table->readable_records(), [&](const char* r, uint32_t recno) {
      if (index_there) index.visit(r, recno);
      if (memo_open) memo.visit(r, recno);
    });
  }
  if (walker.joinable()) walker.join();
  for (Finding& f : walked.list()) findings.add(std::move(f));
  for (Finding& f : opened.list()) findings.add(std::move(f));
  if (!scanned) {
    findings.add({dbf, "help-table", Severity::error, "cannot be read: " + scanned.to_string()});
    return read_marks(dbf, ntx) == before;
  }
  // finish compares the sums of walk and visit, so the walker must be joined and the whole table
  // scanned first.
  if (index_sound) index.finish(findings);
  if (memo_open) memo.finish(findings);
  index_made_anew = index.changed();
  return read_marks(dbf, ntx) == before && !index_made_anew;
}

}  // namespace

void check_help_table(const Suite& suite, Findings& findings) {
  std::string name = kHelpTableHome;
  if (!suite.paths.exists(name + ".DBF")) {
    name = kHelpTableLocal;
    if (!suite.paths.exists(name + ".DBF")) return;  // no help installed
  }
  for (int attempt = 1;; ++attempt) {
    Findings found;
    bool index_made_anew = false;
    const bool still = check_once(name, suite, found, index_made_anew);
    // An attempt during which something moved still counts if it found nothing and the index was
    // not replaced. Otherwise its findings are dropped and the files checked again, until the
    // third attempt is reported as it stands.
    if (still || attempt == kAttempts || (found.list().empty() && !index_made_anew)) {
      for (Finding& f : found.list()) {
        if (!still) f.message += " (the table changed while it was checked)";
        findings.add(std::move(f));
      }
      return;
    }
  }
}

}  // namespace varn::check

#include "check/help_check.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "check/duplicate_hashes.h"
#include "check/fast_hash.h"
#include "check/index_check.h"
#include "check/memo_check.h"
#include "check/opened_file.h"
#include "check/record_blocks.h"
#include "check/table_check.h"
#include "check/table_fields.h"
#include "suite/help_table.h"
#include "platform/db/byte_order.h"
#include "platform/db/ntx_header.h"
#include "platform/files/file_io.h"
#include "suite/shown_text.h"

namespace varn::check {

namespace {

constexpr int kAttempts = 3;

// What a station's change moves: the table's count and the index's counter.
struct Marks {
  uint32_t count = 0;
  uint16_t counter = 0;
  friend bool operator==(const Marks&, const Marks&) = default;
};

Marks read_marks(const CheckedFile& table, const CheckedFile& index) {
  Marks m;
  char bytes[8];
  for (auto [file, at, size] : {std::tuple{&table, 4, 4}, {&index, 2, 2}}) {
    const OpenedFile opened = OpenedFile::open(*file);
    if (!opened.regular()) continue;
    size_t got = 0;
    if (file_io::read_at(opened.fd(), bytes, static_cast<size_t>(size), static_cast<uint64_t>(at), got,
                         file->host) &&
        got == static_cast<size_t>(size)) {
      if (size == 4) m.count = db::get_u32(bytes);
      else m.counter = db::get_u16(bytes);
    }
  }
  return m;
}

// The help key of a record: MODULE, CALLPRG and HELPVAR side by side.
struct KeyFields {
  size_t at[3];
  void into(const char* record, char* key) const {
    for (int i = 0; i < 3; ++i) std::memcpy(key + 10 * i, record + at[i], 10);
  }
};

// The finding for keys repeated: how many, the first and its records.
void add_repeated_keys(const CheckedTable& table, const IndexCheck::RepeatedKeys& r, Findings& findings) {
  std::string named;
  for (uint32_t recno : r.records) named += (named.empty() ? "" : ", ") + std::to_string(recno);
  if (r.sharing > r.records.size()) named += " and " + std::to_string(r.sharing - r.records.size()) + " more";
  findings.add({table.file, "duplicate-help-key", Severity::error,
                std::to_string(r.keys) + (r.keys == 1 ? " help key is" : " help keys are") +
                    " stored in more than one record (the first: \"" + table_text(r.first) + "\" in records " +
                    named + "): the help shows the note of record " + std::to_string(r.records.front()) +
                    " only, the others' notes are never shown. --repair cannot tell which note is meant: copy "
                    "what is to be kept into the first record's note, mark the others deleted and pack the "
                    "table (then build the index again)"});
}

// The keys repeated, found without the index: the hashes of the keys
// (filled by the scan, or here by a scan of their own), then the table
// read again for the records of the first repeated key.
void report_repeated_keys(const CheckedTable& table, const KeyFields& fields, DuplicateHashes& keys, bool filled,
                          Findings& findings) {
  char key[30];
  if (!filled) {
    (void)for_each_record(*table.table, table.readable_records(), [&](const char* r, uint32_t) {
      fields.into(r, key);
      keys.add(bytes_hash(key, 30));
    });
  }
  std::vector<DuplicateHashes> parts;
  parts.push_back(std::move(keys));
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  const std::vector<uint64_t> repeated = DuplicateHashes::repeated(parts, threads);
  if (repeated.empty()) return;
  IndexCheck::RepeatedKeys found;
  found.keys = repeated.size();
  (void)for_each_record(*table.table, table.readable_records(), [&](const char* r, uint32_t recno) {
    fields.into(r, key);
    if (found.first.empty()) {
      if (!std::binary_search(repeated.begin(), repeated.end(), bytes_hash(key, 30))) return;
      found.first.assign(key, 30);
    } else if (found.first.compare(0, 30, key, 30) != 0) {
      return;
    }
    ++found.sharing;
    if (found.records.size() < IndexCheck::kRecordsNamed) found.records.push_back(recno);
  });
  if (found.sharing > 1) add_repeated_keys(table, found, findings);  // else: hashes that collided only
}

// One check of the three files; true iff nothing moved meanwhile. The
// index is walked in a thread of its own while the table is read;
// index_made_anew tells that it was replaced meanwhile, so went unchecked.
bool check_once(const std::string& name, const Suite& suite, Findings& findings, bool& index_made_anew) {
  const CheckedFile dbf = suite.file(name + ".DBF");
  const CheckedFile ntx = suite.file(name + ".NTX");
  const Marks before = read_marks(dbf, ntx);
  std::optional<CheckedTable> table = check_table(dbf, {"help-table", "the help table", {"MODULE"}}, findings);
  if (!table) return read_marks(dbf, ntx) == before;
  // Without the key's three fields as text, neither the keys nor the index
  // can be told.
  const bool keyed = check_fields(*table, help_table_fields(), 3, "help-table", findings);
  KeyFields key_fields{};
  for (int i = 0; i < 3; ++i) {
    const int f = table->field(help_table_fields()[static_cast<size_t>(i)].name);
    key_fields.at[i] = f < 0 ? 0 : static_cast<size_t>(table->shape.header.fields[static_cast<size_t>(f)].offset);
  }
  // The key fields' widths: a key part not 10 wide gives no key of 30.
  bool key_widths = keyed;
  for (int i = 0; keyed && i < 3; ++i)
    key_widths = key_widths &&
                 table->shape.header.fields[static_cast<size_t>(table->field(help_table_fields()[i].name))].spec.length == 10;
  IndexCheck index(ntx, *table, kHelpIndexKey);
  const bool index_there = keyed && index.prepare();
  // A sound index tells the repeated keys from its walk, for nothing; the
  // keys are hashed in the scan only where it cannot.
  const bool hash_keys = key_widths && !(index_there && index.may_tell_repeated_keys());
  DuplicateHashes keys(hash_keys ? table->readable_records() : 0);
  Findings walked;
  bool index_sound = false;
  std::thread walker;
  if (index_there) walker = std::thread([&] { index_sound = index.walk(walked); });
  Findings opened;
  MemoCheck memo(suite.file(name + ".DBT"), *table);
  const bool memo_open = table->shape.header.has_memo_fields() && memo.open(opened);
  Status scanned = Status::ok();
  if (index_there || memo_open || hash_keys) {
    // Read in parts side by side, but where the keys are hashed: their
    // sets would take a part's memory each.
    const uint32_t records = table->readable_records();
    const unsigned parts = hash_keys ? 1 : record_parts(records);
    std::vector<IndexCheck::TablePart> index_parts(parts);
    std::vector<MemoCheck::TablePart> memo_parts(parts);
    scanned = in_parts(records, parts, [&](unsigned part, uint32_t first, uint32_t last) {
      char key[30];
      return for_each_record(*table->table, first, last, records, [&](const char* r, uint32_t recno) {
        if (index_there) index.visit(index_parts[part], r, recno);
        if (memo_open) memo.visit(memo_parts[part], r, recno);
        if (hash_keys) {
          key_fields.into(r, key);
          keys.add(bytes_hash(key, 30));
        }
      });
    });
    for (unsigned part = 0; part < parts; ++part) {
      index.add(index_parts[part]);
      memo.add(memo_parts[part]);
    }
  }
  if (walker.joinable()) walker.join();
  for (Finding& f : walked.list()) findings.add(std::move(f));
  for (Finding& f : opened.list()) findings.add(std::move(f));
  if (!scanned) {
    findings.add({dbf, "help-table", Severity::error, "cannot be read: " + table->told(scanned)});
    return read_marks(dbf, ntx) == before;
  }
  if (index_sound) index.finish(findings);
  if (key_widths) {
    const IndexCheck::RepeatedKeys* told = index_sound ? index.repeated_keys() : nullptr;
    if (told == nullptr) report_repeated_keys(*table, key_fields, keys, hash_keys, findings);
    else if (told->keys > 0) add_repeated_keys(*table, *told, findings);
  }
  if (memo_open) memo.finish(findings);
  index_made_anew = index.changed();
  return read_marks(dbf, ntx) == before && !index_made_anew;
}

// One help table with its memo file and index, checked again while
// stations move it.
void check_help_files(const std::string& name, const Suite& suite, Findings& findings) {
  for (int attempt = 1;; ++attempt) {
    Findings found;
    bool index_made_anew = false;
    const bool still = check_once(name, suite, found, index_made_anew);
    if (still || attempt == kAttempts || (found.list().empty() && !index_made_anew)) {
      for (Finding& f : found.list()) {
        if (!still) f.message += " (the table changed while it was checked)";
        findings.add(std::move(f));
      }
      return;
    }
  }
}

}  // namespace

void check_help_table(const Suite& suite, Findings& findings) {
  for (const std::string name : {kHelpTableHome, kHelpTableLocal}) {
    if (OpenedFile::open(suite.file(name + ".DBF")).state() == OpenedFile::State::missing) continue;
    check_help_files(name, suite, findings);
  }
}

}  // namespace varn::check

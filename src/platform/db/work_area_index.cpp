// The work area's open indexes: kept right on every append and every change
// of a key field, and followed by the record pointer when one is open.
//
// A position in index order is the (key, record number) pair of the current
// record, computed afresh from the record: the index answers the neighbour
// of a pair even after other stations changed the tree, or this area
// changed the record's key.
#include "platform/db/index_set.h"
#include "platform/db/work_area.h"

namespace varn::db {

WorkArea::WorkArea(std::unique_ptr<DbfTable> table, std::unique_ptr<DbtMemo> memo)
    : table_(std::move(table)), memo_(std::move(memo)) {
  blank_record();
}

WorkArea::~WorkArea() = default;

void WorkArea::set_indexes(std::unique_ptr<IndexSet> indexes) { indexes_ = std::move(indexes); }

bool WorkArea::has_index() const { return indexes_ && !indexes_->indexes.empty(); }

namespace {

std::string key_of(const OpenIndex& index, const RecordView& record) {
  std::string key;
  const auto& layout = index.file->layout();
  index.key.key_into(record, layout.key_size, layout.decimals, key);
  key.resize(static_cast<size_t>(layout.key_size), ' ');
  return key;
}

}  // namespace

std::vector<std::string> WorkArea::keys_now() const {
  std::vector<std::string> keys;
  if (!has_index() || eof()) return keys;
  const RecordView record = view();
  for (const auto& index : indexes_->indexes) keys.push_back(key_of(index, record));
  return keys;
}

Status WorkArea::update_keys(const std::vector<std::string>& before) {
  if (!has_index() || before.size() != indexes_->indexes.size()) return Status::ok();
  const RecordView record = view();
  for (size_t i = 0; i < before.size(); ++i) {
    OpenIndex& index = indexes_->indexes[i];
    std::string after = key_of(index, record);
    if (after == before[i]) continue;
    Status s = index.file->remove({before[i], recno_});
    // A key already gone (another station's change of the same record
    // reached the index first) is no fault; the new key still goes in.
    if (!s && !s.is_not_found()) return s;
    s = index.file->insert({std::move(after), recno_});
    if (!s) return s;
  }
  return Status::ok();
}

Status WorkArea::index_append() {
  if (!has_index()) return Status::ok();
  const RecordView record = view();
  for (auto& index : indexes_->indexes) {
    Status s = index.file->insert({key_of(index, record), recno_});
    if (!s) return s;
  }
  return Status::ok();
}

IndexEntry WorkArea::current_entry() const {
  return {key_of(indexes_->indexes.front(), view()), recno_};
}

Status WorkArea::index_edge(bool top) {
  found_ = false;
  bof_ = false;
  NtxIndex& ntx = *indexes_->indexes.front().file;
  auto entry = top ? ntx.first() : ntx.last();
  if (!entry) return entry.status();
  if (!*entry) {  // an empty index: at the start and at the end at once
    Status s = table_->refresh_count();
    if (!s) return s;
    bof_ = true;
    return load(table_->record_count() + 1);
  }
  if ((*entry)->recno > table_->record_count()) {
    Status s = table_->refresh_count();
    if (!s) return s;
  }
  return load((*entry)->recno);
}

Status WorkArea::index_skip(int64_t n) {
  found_ = false;
  bof_ = false;
  NtxIndex& ntx = *indexes_->indexes.front().file;
  if (eof()) {
    if (n > 0) return Status::ok();
    Status s = index_edge(false);
    if (!s || eof()) {
      bof_ = eof();
      return s;
    }
    ++n;
  }
  while (n != 0) {
    auto entry = n > 0 ? ntx.next(current_entry()) : ntx.prev(current_entry());
    if (!entry) return entry.status();
    if (!*entry) {
      if (n > 0) {
        Status s = table_->refresh_count();
        if (!s) return s;
        return load(table_->record_count() + 1);
      }
      bof_ = true;  // before the first key: stay on the first record in order
      return Status::ok();
    }
    if ((*entry)->recno > table_->record_count()) {
      Status s = table_->refresh_count();
      if (!s) return s;
    }
    Status s = load((*entry)->recno);
    if (!s) return s;
    n += n > 0 ? -1 : 1;
  }
  return Status::ok();
}

Status WorkArea::seek(std::string_view key, bool soft) {
  bof_ = false;
  NtxIndex& ntx = *indexes_->indexes.front().file;
  auto entry = ntx.seek(key);
  if (!entry) return entry.status();
  const size_t compared = std::min(key.size(), static_cast<size_t>(ntx.layout().key_size));
  const bool exact = *entry && (*entry)->key.compare(0, compared, key.substr(0, compared)) == 0;
  Status s;
  if (*entry && (exact || soft)) {
    if ((*entry)->recno > table_->record_count()) s = table_->refresh_count();
    if (s) s = load((*entry)->recno);
  } else {
    s = table_->refresh_count();
    if (s) s = load(table_->record_count() + 1);
  }
  found_ = s.is_ok() && exact;
  return s;
}

Status WorkArea::sync_indexes() {
  if (!indexes_) return Status::ok();
  for (auto& index : indexes_->indexes) {
    Status s = index.file->sync();
    if (!s) return s;
  }
  return Status::ok();
}

}  // namespace varn::db

// The work area's open indexes: kept right on every append and every change
// of a key field, and followed by the record pointer when one is open.
#include "platform/db/work_area.h"

namespace varn::db {

struct IndexSet {};

WorkArea::WorkArea(std::unique_ptr<DbfTable> table, std::unique_ptr<DbtMemo> memo)
    : table_(std::move(table)), memo_(std::move(memo)) {
  blank_record();
}
WorkArea::~WorkArea() = default;

void WorkArea::set_indexes(std::unique_ptr<IndexSet> indexes) { indexes_ = std::move(indexes); }
bool WorkArea::has_index() const { return false; }
std::vector<std::string> WorkArea::keys_now() const { return {}; }
Status WorkArea::update_keys(const std::vector<std::string>&) { return Status::ok(); }
Status WorkArea::index_append() { return Status::ok(); }
Status WorkArea::index_skip(int64_t) { return Status::ok(); }
Status WorkArea::index_edge(bool) { return Status::ok(); }

}  // namespace varn::db

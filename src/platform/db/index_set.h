// IndexSet: the indexes open in one work area, each with its key
// expression parsed against the area's table; the first is the controlling
// order.
#pragma once

#include <memory>
#include <vector>

#include "platform/db/key_expression.h"
#include "platform/db/ntx_index.h"

namespace varn::db {

struct OpenIndex {
  std::unique_ptr<NtxIndex> file;
  KeyExpression key;  // borrows the work areas' function table
};

struct IndexSet {
  std::vector<OpenIndex> indexes;
};

}  // namespace varn::db

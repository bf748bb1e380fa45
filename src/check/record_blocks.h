// for_each_record: a plain loop over a table's records 1..count, read in
// blocks of about a megabyte with one read each, for checks that visit
// every record of tables of millions (no call through a std::function, no
// view built per record).
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/db/dbf_table.h"
#include "platform/errors/result.h"

namespace varn::check {

inline constexpr size_t kRecordBlockBytes = 1 << 20;

// visit(const char* record, uint32_t recno) for each record, in order. A
// file that holds fewer than count records ends the loop with a corruption.
template <class Visit>
Status for_each_record(const db::DbfTable& table, uint32_t count, Visit&& visit) {
  const size_t length = static_cast<size_t>(table.record_length());
  const uint32_t per_block = static_cast<uint32_t>(std::max<size_t>(1, kRecordBlockBytes / length));
  std::string block;
  for (uint32_t first = 1; first <= count && count > 0;) {
    const uint32_t want = std::min(per_block, count - first + 1);
    Status s = table.read_records(first, want, block);
    if (!s) return s;
    const uint32_t got = static_cast<uint32_t>(block.size() / length);
    for (uint32_t i = 0; i < got; ++i) visit(block.data() + i * length, first + i);
    if (got < want) {
      return Status::corruption("the file ends at record " + std::to_string(first + got - 1) + " of " +
                                    std::to_string(count),
                                table.file().string());
    }
    if (count - first < want) break;
    first += want;
  }
  return Status::ok();
}

}  // namespace varn::check

// for_each_record: a plain loop over a table's records 1..count, or over a
// range of them for loops side by side, read in blocks with one read each,
// for checks that visit every record of tables of millions (no call through
// a std::function, no view built per record); in_parts runs such loops side
// by side, one thread each.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/db/dbf_table.h"
#include "platform/errors/result.h"

namespace varn::check {

// Small enough that a few loops side by side stay within the checker's
// memory, large enough that the reads cost nothing beside the records.
inline constexpr size_t kRecordBlockBytes = 256 << 10;

// visit(const char* record, uint32_t recno) for each record first..last,
// in order. A file that holds fewer records ends the loop with a
// corruption.
template <class Visit>
Status for_each_record(const db::DbfTable& table, uint32_t first, uint32_t last, uint32_t count, Visit&& visit) {
  const size_t length = static_cast<size_t>(table.record_length());
  const uint32_t per_block = static_cast<uint32_t>(std::max<size_t>(1, kRecordBlockBytes / length));
  std::string block;
  while (first <= last && first > 0) {
    const uint32_t want = std::min(per_block, last - first + 1);
    Status s = table.read_records(first, want, block);
    if (!s) return s;
    const uint32_t got = static_cast<uint32_t>(block.size() / length);
    for (uint32_t i = 0; i < got; ++i) visit(block.data() + i * length, first + i);
    if (got < want) {
      return Status::corruption("the file ends at record " + std::to_string(first + got - 1) + " of " +
                                    std::to_string(count),
                                table.file().string());
    }
    if (last - first < want) break;
    first += want;
  }
  return Status::ok();
}

// The same for records 1..count.
template <class Visit>
Status for_each_record(const db::DbfTable& table, uint32_t count, Visit&& visit) {
  return for_each_record(table, 1, count, count, std::forward<Visit>(visit));
}

// A table of millions is read in parts side by side, one thread each, of
// at least kRecordsPerPart records and at most kMostParts: how many parts
// for count records.
inline constexpr uint32_t kRecordsPerPart = 100'000;
inline constexpr unsigned kMostParts = 4;
inline unsigned record_parts(uint32_t count) {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  return std::clamp<unsigned>(count / kRecordsPerPart, 1, std::min(kMostParts, cores));
}

// scan(part, first, last) -> Status for each of parts ranges of the records
// 1..count (part 0 the first), side by side, part 0 in this thread; the
// first part's failure in record order.
template <class Scan>
Status in_parts(uint32_t count, unsigned parts, Scan&& scan) {
  std::vector<Status> results(parts, Status::ok());
  auto run = [&](unsigned part) {
    const uint32_t first = static_cast<uint32_t>(uint64_t{count} * part / parts) + 1;
    const uint32_t last = static_cast<uint32_t>(uint64_t{count} * (part + 1) / parts);
    results[part] = scan(part, first, last);
  };
  std::vector<std::thread> helpers;
  for (unsigned part = 1; part < parts; ++part) helpers.emplace_back(run, part);
  run(0);
  for (std::thread& h : helpers) h.join();
  for (Status& s : results)
    if (!s) return s;
  return Status::ok();
}

}  // namespace varn::check

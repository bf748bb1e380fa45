// NtxKeySorter: sorts the (key, record number) pairs of an index build in
// bounded memory. Pairs are gathered into runs of at most run_bytes; a full
// run is sorted and spilled to one temporary file in temp_dir, and visit()
// merges the runs. Fewer pairs than one run never touch the disk.
//
// The spill file is a TempFile (KS<random>.$$T): locked while the sorter
// lives, closed and removed when it goes, and, should the station be killed
// meanwhile, a stale temporary that the clean-up of leftovers removes.
//
// Order: key bytes as unsigned, then record number, so equal keys come out
// in record order.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/errors/status.h"
#include "platform/files/temp_file.h"

namespace varn::db {

class NtxKeySorter {
 public:
  static constexpr size_t kDefaultRunBytes = size_t{4} << 20;
  // Pre: key_size >= 1.
  NtxKeySorter(int key_size, std::filesystem::path temp_dir, size_t run_bytes = kDefaultRunBytes);
  ~NtxKeySorter();
  NtxKeySorter(const NtxKeySorter&) = delete;
  NtxKeySorter& operator=(const NtxKeySorter&) = delete;

  // Pre: key.size() == key_size; finish() not yet called.
  Status add(std::string_view key, uint32_t recno);
  // Ends the input.
  Status finish();
  uint64_t count() const { return count_; }

  // Calls each pair in order (key_size bytes at key); may run more than once.
  // A non-ok status from the callback stops the visit and is returned.
  using Visitor = std::function<Status(const char* key, uint32_t recno)>;
  Status visit(const Visitor& visitor);

  class Run;  // one run in memory, defined in the .cpp

 private:
  Status spill();
  int key_size_;
  size_t record_size_;  // key, then the record number big-endian
  std::filesystem::path temp_dir_;
  std::unique_ptr<Run> run_;
  std::optional<TempFile> spill_;  // spilled runs, back to back
  std::vector<uint64_t> run_ends_;  // record count at the end of each spilled run
  uint64_t count_ = 0;
};

}  // namespace varn::db

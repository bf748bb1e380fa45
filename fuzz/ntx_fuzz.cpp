// The NTX reader, walker and updater over arbitrary bytes: the bytes become
// an index file, which is opened, walked both ways with a bound, searched,
// changed and verified. Every outcome must be a value or a Status.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "platform/db/ntx_index.h"
#include "platform/db/ntx_verifier.h"

namespace {

// The file the bytes are written to, one per process, removed at exit.
struct Scratch {
  std::filesystem::path path = std::filesystem::temp_directory_path() /
                               ("ntx_fuzz_" + std::to_string(::getpid()) + ".ntx");
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
};

const std::filesystem::path& scratch() {
  static const Scratch s;
  return s.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace varn::db;
  {
    std::ofstream out(scratch(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  (void)verify_ntx(scratch());
  auto index = NtxIndex::open(scratch());
  if (!index.is_ok()) return 0;
  NtxIndex& ntx = **index;
  auto at = ntx.first();
  for (int steps = 0; at.is_ok() && at->has_value() && steps < 2000; ++steps) at = ntx.next(**at);
  auto back = ntx.last();
  for (int steps = 0; back.is_ok() && back->has_value() && steps < 2000; ++steps) {
    back = ntx.prev(**back);
  }
  const std::string key(data, data + std::min<size_t>(size, 12));
  (void)ntx.seek(key);
  (void)ntx.seek("");
  for (uint32_t r = 1; r <= 40; ++r) (void)ntx.insert({key + std::to_string(r % 7), r});
  for (uint32_t r = 1; r <= 40; r += 2) (void)ntx.remove({key + std::to_string(r % 7), r});
  (void)verify_ntx(scratch());
  return 0;
}

/*
 * Records a directory before sweeping it, so a repeat returns 0.
 */
#include "platform/files/leftover_sweeps.h"

#include "platform/files/leftovers.h"

namespace varn {

int LeftoverSweeps::sweep_once(const std::filesystem::path& directory) {
  std::filesystem::path key = directory.lexically_normal();
  // "D/." normalizes to "D/", cut here to "D"; "/" stays whole.
  if (!key.has_filename() && key.has_relative_path()) key = key.parent_path();
  if (!swept_.insert(key).second) return 0;
  return remove_stale_leftovers(directory);
}

}  // namespace varn

// LeftoverSweeps: which directories of the suite this run has cleared of
// the temporaries that killed stations left (leftovers.h), so that each is
// swept once per run, when the program first works there, and not on every
// open of a table in it: a sweep reads the whole directory, and on a network
// share that is round trips to the server, paid again at every help call.
// A temporary left later by a station killed meanwhile waits for the next
// run (or the checker's repair); nothing depends on it being gone sooner.
#pragma once

#include <filesystem>
#include <set>

namespace varn {

class LeftoverSweeps {
 public:
  // Sweeps directory (remove_stale_leftovers) unless this object swept it
  // already; spellings of one directory ("D/." and "D") count as one.
  // Returns how many temporaries were removed.
  int sweep_once(const std::filesystem::path& directory);

 private:
  std::set<std::filesystem::path> swept_;
};

}  // namespace varn

// make-demo-suite DIR: makes DIR a ready demo suite, the root of the drive
// on which varnpas then runs (scripts/run.sh starts it there).
//
// Each piece of the suite is made by a function of its own, listed in
// kPieces; a new piece (the help table, the manual ...) is one more
// function and one more line there. Pieces leave what already exists alone,
// so running the tool again on a suite does no harm.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "shell/module_table.h"

namespace {

namespace fs = std::filesystem;

// The module directories at their default places ("\VARNPOS\" is
// DIR/VARNPOS), so that installing passwords works out of the box. The
// password tables themselves are left to varnpas: installing them is the
// demonstration.
void make_module_directories(const fs::path& root) {
  for (const varn::ModuleTable::Module& m : varn::ModuleTable::modules()) {
    std::string dir = m.default_directory;
    // "\VARNPOS\" -> "VARNPOS"
    while (!dir.empty() && dir.front() == '\\') dir.erase(dir.begin());
    while (!dir.empty() && dir.back() == '\\') dir.pop_back();
    fs::create_directories(root / dir);
  }
}

struct Piece {
  const char* what;
  void (*make)(const fs::path& root);
};

constexpr Piece kPieces[] = {
    {"module directories", make_module_directories},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-demo-suite DIR\n");
    return 2;
  }
  const fs::path root = argv[1];
  for (const Piece& piece : kPieces) {
    try {
      fs::create_directories(root);
      piece.make(root);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "make-demo-suite: %s: %s\n", piece.what, e.what());
      return 1;
    }
  }
  return 0;
}

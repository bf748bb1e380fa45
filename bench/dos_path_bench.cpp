// What FILE() of a DOS name costs in directories of 30 and of 1000 entries:
// spelt as on disk or in capitals or small letters (a stat or two for each
// component), and missing (the directory is read to be sure no spelling of
// the name exists).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files/dos_path.h"

namespace {

class Drive {
 public:
  explicit Drive(int entries) {
    std::string pattern = (std::filesystem::temp_directory_path() / "varn-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    root = pattern;
    std::filesystem::create_directories(root / "varnpos");
    std::ofstream(root / "varnpos" / "VARNPAS.CFG") << "x";
    for (int i = 0; i < entries; ++i) {
      std::filesystem::create_directory(root / ("dir" + std::to_string(i)));
      std::ofstream(root / "varnpos" / ("file" + std::to_string(i) + ".dbf")) << "x";
    }
  }
  ~Drive() { std::filesystem::remove_all(root); }
  std::filesystem::path root;
};

void BM_ExistsSpeltAsOnDisk(benchmark::State& state) {
  Drive drive(static_cast<int>(state.range(0)));
  varn::DosPaths paths(drive.root);
  for (auto _ : state) benchmark::DoNotOptimize(paths.exists("\\varnpos\\VARNPAS.CFG"));
}
BENCHMARK(BM_ExistsSpeltAsOnDisk)->Arg(30)->Arg(1000);

void BM_ExistsInAnotherCase(benchmark::State& state) {
  Drive drive(static_cast<int>(state.range(0)));
  varn::DosPaths paths(drive.root);
  for (auto _ : state) benchmark::DoNotOptimize(paths.exists("\\VARNPOS\\varnpas.cfg"));
}
BENCHMARK(BM_ExistsInAnotherCase)->Arg(30)->Arg(1000);

void BM_MissingFile(benchmark::State& state) {
  Drive drive(static_cast<int>(state.range(0)));
  varn::DosPaths paths(drive.root);
  for (auto _ : state) benchmark::DoNotOptimize(paths.exists("\\VARNINV\\VARNPAS.CFG"));
}
BENCHMARK(BM_MissingFile)->Arg(30)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();

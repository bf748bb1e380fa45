// Opening a password table, going to its last record and reading its
// fields: the same cost for 1,000 records as for 1,000,000.
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "password_table.h"
#include "platform/clock/system_clock.h"
#include "platform/db/work_areas.h"
#include "platform/errors/error_dispatch.h"
#include "platform/errors/routine_stack.h"
#include "platform/files/dos_path.h"

namespace {

void BM_OpenBottomRead(benchmark::State& state) {
  const auto n = static_cast<uint32_t>(state.range(0));
  const auto file = varn::bench::password_table(n);
  // The table's own directory serves as the drive, so the bare file name is enough to open it.
  varn::DosPaths paths(file.parent_path());
  varn::SystemClock clock;
  varn::RoutineStack routines;
  varn::ErrorDispatch errors(routines);
  varn::db::WorkAreas tables(paths, errors, clock);
  const std::string name = file.filename().string();
  static const char* kFields[] = {"NAME",     "PASSWORD", "DATE",    "LASTDATE",
                                  "LASTTIME", "PROGRAM",  "EXCLUDE", "COMMENT"};
  // Open and close both stand inside the loop, so each iteration pays for a fresh open and nothing
  // is left open for the next one.
  for (auto _ : state) {
    if (!tables.use(name, false)) state.SkipWithError("open failed");
    tables.go_bottom();
    for (const char* f : kFields) benchmark::DoNotOptimize(tables.get(f));
    // Guards the figure: a go_bottom that stopped short of record n would make the two table sizes
    // incomparable.
    if (tables.recno() != n) state.SkipWithError("not at the last record");
    tables.close();
  }
  state.counters["max_rss_mb"] = varn::bench::peak_rss_mb();
}
// Both sizes run the same body, so any growth with the table shows as a difference between the two
// times.
BENCHMARK(BM_OpenBottomRead)->Arg(1000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

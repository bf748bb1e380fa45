// Finding the one MASTER record, standing last in a 1,000,000-record
// password table: the engine's LOCATE (open included) against a plain C
// loop over 64 KiB reads, the dbview dump and a python3-dbf scan. Peak
// memory is reported as max_rss_mb.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "bench_support.h"
#include "password_table.h"
#include "platform/clock/system_clock.h"
#include "platform/db/work_areas.h"
#include "platform/errors/error_dispatch.h"
#include "platform/errors/routine_stack.h"
#include "platform/files/dos_path.h"

namespace {

constexpr uint32_t kRecords = 1'000'000;

void BM_LocateMaster(benchmark::State& state) {
  const auto file = varn::bench::password_table(kRecords);
  varn::DosPaths paths(file.parent_path());
  varn::SystemClock clock;
  varn::RoutineStack routines;
  varn::ErrorDispatch errors(routines);
  varn::db::WorkAreas tables(paths, errors, clock);
  const std::string name = file.filename().string();
  for (auto _ : state) {
    if (!tables.use(name, false)) state.SkipWithError("open failed");
    // The condition looks at the raw bytes of field 0, with no trimming or conversion, so the time
    // is mostly the engine's own stepping through records.
    const bool found = tables.locate([](const varn::db::RecordView& r) {
      return r.raw(0).substr(0, 6) == "MASTER";
    });
    if (!found || tables.recno() != kRecords) state.SkipWithError("MASTER not found last");
    tables.close();
  }
  state.counters["max_rss_mb"] = varn::bench::peak_rss_mb();
  // Gives a rate in records per second, as each iteration passes over all kRecords.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRecords);
}
BENCHMARK(BM_LocateMaster)->Unit(benchmark::kMillisecond);

// The floor: one open, 64 KiB reads, a compare at each record's NAME.
void BM_PlainLoop(benchmark::State& state) {
  const auto file = varn::bench::password_table(kRecords);
  for (auto _ : state) {
    const int fd = ::open(file.c_str(), O_RDONLY);
    // Room for one read and the piece of a record left from the read before, which is at most 129
    // bytes.
    static char buf[65536 + 130];
    uint64_t offset = 290, found = 0, recno = 0;
    // Records are 130 bytes and don't divide a read evenly: the first 65,536 bytes hold 504
    // records (65,520 bytes) and leave 16, which the next read completes.
    size_t carry = 0;
    for (;;) {
      const ssize_t n = ::pread(fd, buf + carry, 65536, static_cast<off_t>(offset));
      if (n <= 0) break;
      offset += static_cast<uint64_t>(n);
      const size_t have = carry + static_cast<size_t>(n);
      size_t at = 0;
      for (; at + 130 <= have; at += 130) {
        ++recno;
        // The byte at offset 0 is the deletion flag, so NAME starts at 1. The loop goes on after a
        // match, and found keeps the last one.
        if (std::memcmp(buf + at + 1, "MASTER", 6) == 0) found = recno;
      }
      carry = have - at;
      // The ranges can overlap when a short read leaves few whole records, hence memmove.
      std::memmove(buf, buf + at, carry);
    }
    ::close(fd);
    if (found != kRecords) state.SkipWithError("MASTER not found last");
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMillisecond);

// The time covers the shell and the program's start as well as its work. A non-zero exit status
// marks the benchmark as failed.
void run_command(benchmark::State& state, const std::string& command) {
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError(command.c_str());
  }
}

void BM_Dbview(benchmark::State& state) {
  const auto file = varn::bench::password_table(kRecords);
  run_command(state, "dbview -b '" + file.string() + "' > /dev/null");
}
// The work is done in another process, whose CPU time isn't counted in this one's, so real time is
// measured.
BENCHMARK(BM_Dbview)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_PythonDbf(benchmark::State& state) {
  const auto file = varn::bench::password_table(kRecords);
  const auto link = file.parent_path() / "pass1m.dbf";
  std::error_code ec;
  // The link's target is a bare file name, resolved from the link's own directory, where the table
  // lies. A link from an earlier run is kept.
  if (!std::filesystem::exists(link, ec)) std::filesystem::create_symlink(file.filename(), link, ec);
  // The script reads every record and exits with 0 just when exactly one name begins with MASTER,
  // so a wrong result fails the run.
  run_command(state, "/usr/bin/python3 -c \"import dbf, sys\n"
                     "t = dbf.Table('" + link.string() + "'); t.open(mode=dbf.READ_ONLY)\n"
                     "hit = [r for r in t if r.name.startswith('MASTER')]\n"
                     "sys.exit(0 if len(hit) == 1 else 1)\"");
}
BENCHMARK(BM_PythonDbf)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

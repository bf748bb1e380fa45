// The master-password check on a 1,000,000-record password table whose only
// master record is the last: F_GETPAS against the table engine's plain
// LOCATE over the same table with the cheapest condition (NAME begins with
// MASTER), both with the open. The goal is F_GETPAS within twice the plain
// scan. Peak memory is reported as max_rss_mb.
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "password_table.h"
#include "passwords/master_password_check.h"
#include "platform/clock/fake_clock.h"
#include "platform/platform.h"
#include "platform/terminal/headless_terminal.h"
#include "platform/tone/tone.h"
#include "suite/password_scrambling.h"

namespace {

constexpr uint32_t kRecords = 1'000'000;

struct Session {
  explicit Session(const std::filesystem::path& table)
      : term(clock),
        platform(term, clock, tones, varn::bench::settings_for(table.parent_path())),
        name(table.filename().string()) {
    platform.tables.set_exclusive(false);
  }
  varn::FakeClock clock;
  varn::HeadlessTerminal term;
  varn::RecordingToneSink tones;
  varn::Platform platform;
  std::string name;
};

void BM_MasterPasswordCheck(benchmark::State& state) {
  const auto table = varn::bench::password_table(kRecords);
  Session s(table);
  // Every record holds the same stored password; only the last is a master.
  const std::string typed = varn::unscramble_password("ABCDEFG");
  for (auto _ : state) {
    if (!s.platform.tables.use(s.name, false)) state.SkipWithError("open failed");
    if (!varn::master_password_matches(s.platform, typed) || s.platform.tables.recno() != kRecords)
      state.SkipWithError("master not found last");
    s.platform.tables.close();
  }
  state.counters["max_rss_mb"] = varn::bench::peak_rss_mb();
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRecords);
}
BENCHMARK(BM_MasterPasswordCheck)->Unit(benchmark::kMillisecond);

void BM_PlainLocate(benchmark::State& state) {
  const auto table = varn::bench::password_table(kRecords);
  Session s(table);
  for (auto _ : state) {
    if (!s.platform.tables.use(s.name, false)) state.SkipWithError("open failed");
    const bool found = s.platform.tables.locate(
        [](const varn::db::RecordView& r) { return r.raw(0).substr(0, 6) == "MASTER"; });
    if (!found || s.platform.tables.recno() != kRecords) state.SkipWithError("master not found last");
    s.platform.tables.close();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRecords);
}
BENCHMARK(BM_PlainLocate)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// CINDEX on a help table of 1,000,000 records, the whole routine: the box,
// the key suffix, the progress bar drawn for every key, the index build and
// the patch of the stored expression.
//   Cindex             counters: presents (terminal writes of the screen)
//                      and frames (1/60 s periods the build lasted; goal:
//                      presents <= frames + 1); peak_rss_mb (goal under 16)
//   SqliteCreateIndex  sqlite3's CREATE INDEX on the same keys, imported
//                      beforehand from CSV; only the statement is timed
//                      (goal: Cindex at most half of it in every run)
// Each runs 7 times; at the end the
// program prints the ratio of the medians and the ratio of each run's pair.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "help_keys.h"
#include "platform/clock/fake_clock.h"
#include "platform/clock/system_clock.h"
#include "platform/db/dbf_table.h"
#include "platform/db/dbt_memo.h"
#include "platform/platform.h"
#include "platform/terminal/headless_terminal.h"
#include "platform/tone/tone.h"
#include "screen_layout/colour_setup.h"
#include "session/theme.h"
#include "suite/help_table.h"
#include "support/dbf_bytes.h"
#include "table_sharing/index_build.h"
#include "table_sharing/retried_open.h"

namespace {

using namespace varn;
using namespace varn::bench;

// The help table's records (suite/help_table.h).
constexpr size_t kRecordLength = 1 + 10 + 10 + 10 + 10 + 8 + 30;

// The help table VARNHELP.DBF/.DBT of kRecords records with empty notes,
// written in blocks (never held whole), made once.
void make_help_table() {
  static const bool made = [] {
    if (!db::DbtMemo::create(work_dir() / "VARNHELP.DBT")) std::abort();
    testing::DbfFileWriter dbf(work_dir() / "VARNHELP.DBF", help_table_structure(), kRecords,
                               Date::from_ymd(2026, 12, 20));
    std::string record(kRecordLength, ' ');
    for (uint32_t r = 1; r <= kRecords; ++r) {
      help_fields(r, record.data() + 1);
      dbf.add(record);
    }
    if (!dbf.finish()) std::abort();
    return true;
  }();
  (void)made;
}

// Every timing of CINDEX in this process, in s.
std::vector<double>& cindex_timings() {
  static std::vector<double> timings;
  return timings;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Cindex against sqlite3: the ratio of the medians, and run i of one against
// run i of the other (the goal holds in every run: each at most 0.5).
void print_ratios() {
  const auto& c = cindex_timings();
  const auto& q = sqlite_timings();
  if (c.empty() || q.empty()) return;
  std::printf("Cindex / SqliteCreateIndex: ratio of medians %.3f (%.0f ms / %.0f ms, %zu and %zu runs)\n",
              median(c) / median(q), median(c) * 1e3, median(q) * 1e3, c.size(), q.size());
  std::printf("  run by run:");
  double worst = 0;
  for (size_t i = 0; i < std::min(c.size(), q.size()); ++i) {
    std::printf(" %.3f", c[i] / q[i]);
    worst = std::max(worst, c[i] / q[i]);
  }
  std::printf("; worst %.3f (goal: at most 0.5)\n", worst);
}

void Cindex(benchmark::State& state) {
  make_help_table();
  FakeClock unused;
  HeadlessTerminal term(unused);
  SystemClock clock;
  RecordingToneSink tones;
  Platform platform(term, clock, tones, settings_for(work_dir()));
  Theme theme(platform.screen);
  theme.colours = colour_table();
  platform.tables.set_exclusive(false);
  platform.tables.select(9);
  if (!open_table_retrying(platform, theme, "VARNHELP")) {
    state.SkipWithError("the help table did not open");
    return;
  }
  int presents = 0;
  double seconds = 0;
  for (auto _ : state) {
    // CINDEX builds only a missing index: each run starts without one.
    std::filesystem::remove(work_dir() / "VARNHELP.NTX");
    const int before = term.presents();
    const auto t0 = std::chrono::steady_clock::now();
    const bool patched = build_index_with_progress(platform, theme, "VARNHELP", "VARNHELP",
                                                   "MODULE+CALLPRG+HELPVAR");
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    seconds += took;
    cindex_timings().push_back(took);
    presents += term.presents() - before;
    if (!patched) state.SkipWithError("the stored expression was not cut back");
  }
  state.counters["presents"] = presents;
  state.counters["frames"] = seconds * 60;
  state.counters["peak_rss_mb"] = peak_rss_mb();
  state.counters["keys_per_s"] =
      benchmark::Counter(static_cast<double>(kRecords), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(Cindex)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7);

BENCHMARK(SqliteCreateIndex)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  print_ratios();
  return 0;
}

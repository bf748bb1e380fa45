// What a key costs in the password browser, on password tables of a thousand
// and of a million records: reading the key, the browse's move and repaint,
// and PASFUNCT's idle call that rewrites the record panel and the status
// line, up to the terminal's present. The figure must not grow with the
// table. Each session scripts its keys a millisecond apart on a fake clock
// (nobody sleeps), so the time is the program's own; per_key is the time of
// one key, the browser screen's first paint spread over the session's keys.
// Pairs (Ctrl PgDn with Ctrl PgUp ...) alternate so that every key moves.
// Peak memory is reported as max_rss_mb.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench_support.h"
#include "password_table.h"
#include "passwords/pasedit.h"
#include "platform/clock/fake_clock.h"
#include "platform/keyboard/key_codes.h"
#include "platform/platform.h"
#include "platform/terminal/headless_terminal.h"
#include "platform/tone/tone.h"
#include "program/program.h"
#include "screen_conventions/colorset.h"

namespace {

using namespace varn::key;

struct Session {
  explicit Session(const std::filesystem::path& table)
      : term(clock), platform(term, clock, tones, varn::bench::settings_for(table.parent_path())),
        program(platform) {
    program.colours = varn::colour_table();
    platform.tables.set_exclusive(false);
    ok = platform.tables.use(table.filename().string(), false);
  }
  varn::FakeClock clock;
  varn::HeadlessTerminal term;
  varn::RecordingToneSink tones;
  varn::Platform platform;
  varn::Program program;
  bool ok = false;
};

void run_keys(benchmark::State& state, const std::vector<int>& pattern, int keys) {
  const auto table = varn::bench::password_table(static_cast<uint32_t>(state.range(0)));
  if (table.empty()) {
    state.SkipWithError("no table");
    return;
  }
  Session s(table);
  if (!s.ok) {
    state.SkipWithError("open failed");
    return;
  }
  for (auto _ : state) {
    auto due = s.clock.now();
    for (int i = 0; i < keys; ++i)
      s.term.at(due += std::chrono::milliseconds(1), pattern[i % pattern.size()]);
    s.term.at(due += std::chrono::milliseconds(1), kEscape);
    varn::browse_passwords(s.program, "\\VARNPOS\\");
  }
  state.counters["per_key"] = benchmark::Counter(static_cast<double>(state.iterations()) * keys,
                                                 benchmark::Counter::kIsRate |
                                                     benchmark::Counter::kInvert);
  state.counters["max_rss_mb"] = varn::bench::peak_rss_mb();
}

void BM_Down(benchmark::State& state) { run_keys(state, {kDown}, 200); }
void BM_PgDn(benchmark::State& state) { run_keys(state, {kPgDn}, 90); }
void BM_CtrlPgDn_CtrlPgUp(benchmark::State& state) { run_keys(state, {kCtrlPgDn, kCtrlPgUp}, 200); }
void BM_Right_Left(benchmark::State& state) { run_keys(state, {kRight, kLeft}, 200); }
void BM_CtrlEnd_CtrlHome(benchmark::State& state) { run_keys(state, {kCtrlEnd, kCtrlHome}, 200); }

BENCHMARK(BM_Down)->Arg(1000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PgDn)->Arg(1000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CtrlPgDn_CtrlPgUp)->Arg(1000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Right_Left)->Arg(1000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CtrlEnd_CtrlHome)->Arg(1000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

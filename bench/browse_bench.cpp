// What a key costs in the password browser, on password tables of a thousand
// and of a million records: reading the key, the browse's move and repaint,
// and PASFUNCT's idle call that rewrites the record panel and the status
// line, up to the terminal's present. The figure must not grow with the
// table. Each session scripts its keys a millisecond apart on a fake clock
// (nobody sleeps), so the time is the program's own; per_key is the time of
// one key, the browser screen's first paint spread over the session's keys.
// Pairs (Ctrl PgDn with Ctrl PgUp ...) alternate so that every key moves.
// Peak memory is reported as max_rss_mb.
//
// BM_Terminal_*: the same browser on the real terminal layer, in a process
// of its own on a pseudo-terminal, on tables of a thousand and of ten
// million records: the time from a key written to the terminal to the last
// byte of the screen it brings, read back. Against it, in the same
// iteration, the floor: bench/ncurses_floor, a plain ncurses program that
// repaints its whole 80x25 screen for each key, timed the same way. Reported
// as min/median/max of the keys (key_us, floor_us) and of each iteration's
// ratio of the medians. Goal: flat across the sizes and a ratio within 1.5.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench_support.h"
#include "password_table.h"
#include "passwords/password_browser.h"
#include "platform/clock/fake_clock.h"
#include "platform/clock/system_clock.h"
#include "platform/keyboard/key_codes.h"
#include "platform/platform.h"
#include "platform/terminal/headless_terminal.h"
#include "platform/terminal/ncurses_terminal.h"
#include "platform/tone/tone.h"
#include "pty_program.h"
#include "screen_layout/colour_setup.h"
#include "session/theme.h"

namespace {

using namespace varn::key;

struct Session {
  explicit Session(const std::filesystem::path& table)
      : term(clock),
        platform(term, clock, tones, varn::bench::settings_for(table.parent_path())),
        theme(platform.screen) {
    theme.colours = varn::colour_table();
    platform.tables.set_exclusive(false);
    ok = platform.tables.use(table.filename().string(), false);
  }
  varn::FakeClock clock;
  varn::HeadlessTerminal term;
  varn::RecordingToneSink tones;
  varn::Platform platform;
  varn::Theme theme;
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
    varn::browse_passwords(s.platform, s.theme, {}, "\\VARNPOS\\");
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

// The browser on the real terminal: the child's side of a terminal session.
int browse_on_terminal(const std::filesystem::path& table) {
  auto started = varn::NcursesTerminal::start();
  if (!started) return 2;
  varn::SystemClock clock;
  varn::RecordingToneSink tones;
  {
    varn::Platform platform(**started, clock, tones, varn::bench::settings_for(table.parent_path()));
    varn::Theme theme(platform.screen);
    theme.colours = varn::colour_table();
    platform.tables.set_exclusive(false);
    if (!platform.tables.use(table.filename().string(), false)) return 3;
    varn::browse_passwords(platform, theme, {}, "\\VARNPOS\\");
  }
  (*started)->restore();
  return 0;
}

using namespace std::chrono_literals;
using varn::bench::PtyProgram;

// Quiet this long after a key: the screen is all there.
constexpr auto kQuiet = 15ms;
constexpr int kTerminalKeys = 60;

// Types the keys one at a time, each once the screen of the one before
// stood; the microseconds from each key written to the last byte it brought.
std::vector<double> time_keys(PtyProgram& p, const std::vector<std::string>& pattern) {
  std::vector<double> us;
  for (int i = 0; i < kTerminalKeys; ++i) {
    const auto written = PtyProgram::Clock::now();
    p.type(pattern[static_cast<size_t>(i) % pattern.size()]);
    if (!p.read_until_quiet(kQuiet) || p.last_byte() < written) return {};
    us.push_back(std::chrono::duration<double, std::micro>(p.last_byte() - written).count());
  }
  return us;
}

const std::vector<std::string> kTerminalEnvironment = {"TERM=xterm-256color", "LANG=C.UTF-8"};

void run_terminal_keys(benchmark::State& state, const std::vector<std::string>& pattern) {
  const auto table = varn::bench::password_table(static_cast<uint32_t>(state.range(0)));
  if (table.empty()) {
    state.SkipWithError("no table");
    return;
  }
  std::vector<double> keys, floor_keys, ratios;
  for (auto _ : state) {
    PtyProgram browser([&] { return browse_on_terminal(table); }, kTerminalEnvironment,
                       table.parent_path());
    // The first screen, then the keys.
    const bool shown = browser.read_until("(Delete)") && browser.read_until_quiet(300ms);
    const std::vector<double> ours = shown ? time_keys(browser, pattern) : std::vector<double>{};
    browser.type("\x1B");
    browser.finish();

    PtyProgram floor({varn::bench::floor_program()}, kTerminalEnvironment, table.parent_path());
    const bool floor_shown = floor.read_until("NCURSES FLOOR") && floor.read_until_quiet(100ms);
    const std::vector<double> theirs = floor_shown ? time_keys(floor, {"x"}) : std::vector<double>{};
    floor.type("\x1B");
    floor.finish();
    if (ours.empty() || theirs.empty()) {
      state.SkipWithError("a screen did not come");
      return;
    }
    keys.insert(keys.end(), ours.begin(), ours.end());
    floor_keys.insert(floor_keys.end(), theirs.begin(), theirs.end());
    ratios.push_back(varn::bench::spread(ours).median / varn::bench::spread(theirs).median);
    state.SetIterationTime(varn::bench::spread(ours).median / 1e6);
  }
  varn::bench::put_spread(state, "key_us", keys);
  varn::bench::put_spread(state, "floor_us", floor_keys);
  varn::bench::put_spread(state, "ratio", ratios);
}

void BM_Terminal_Down(benchmark::State& state) { run_terminal_keys(state, {"\x1B[B"}); }
void BM_Terminal_PgDn(benchmark::State& state) { run_terminal_keys(state, {"\x1B[6~"}); }
void BM_Terminal_CtrlPgDn_CtrlPgUp(benchmark::State& state) {
  run_terminal_keys(state, {"\x1B[6;5~", "\x1B[5;5~"});
}

BENCHMARK(BM_Terminal_Down)->Arg(1000)->Arg(10'000'000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Terminal_PgDn)->Arg(1000)->Arg(10'000'000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Terminal_CtrlPgDn_CtrlPgUp)
    ->Arg(1000)
    ->Arg(10'000'000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

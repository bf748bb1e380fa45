// Start-up as a user starts it: varnpas run on a pseudo-terminal with
// nobody typing, so the opening screen plays with its waits, until the
// module menu stands and waits for its first key. The figure is the CPU time
// the program used to get there (not the wall time, which the opening
// screen's waits make), against the floor: bench/ncurses_floor, a plain
// ncurses program, to its one screen. The two run in turn, one pair per
// iteration, so a busy machine weighs on both alike; reported: each one's
// CPU time and the ratio of each pair, as min/median/max, the wall time to
// the menu and the program's peak memory. Goal: a ratio within 1.5.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "pty_program.h"

namespace {

using namespace std::chrono_literals;
using varn::bench::PtyProgram;

struct Run {
  double cpu = 0;    // seconds, to the first waiting screen
  double wall = 0;   // seconds, to the first waiting screen
  double peak_mb = 0;
  double user = 0, sys = 0;  // seconds, the whole run
  double faults = 0;          // minor page faults, the whole run
  bool reached = false;
};

const std::vector<std::string> kEnvironment = {"TERM=xterm-256color", "LANG=C.UTF-8",
                                               "VARNPAS_TONE=off"};

// Runs a program until its screen shows `text` and it waits, then ends it
// with Escape.
Run run_once(const std::string& program, const char* text, const std::filesystem::path& drive) {
  Run run;
  PtyProgram p({program}, kEnvironment, drive);
  if (!p.started()) return run;
  run.reached = p.read_until(text) && p.read_until_quiet(60ms);
  if (run.reached) {
    run.cpu = p.cpu_seconds();
    run.wall = std::chrono::duration<double>(p.last_byte() - p.started_at()).count();
  }
  p.type("\x1B");
  p.finish();
  run.peak_mb = static_cast<double>(p.usage().ru_maxrss) / 1024.0;
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  run.user = seconds(p.usage().ru_utime);
  run.sys = seconds(p.usage().ru_stime);
  run.faults = static_cast<double>(p.usage().ru_minflt);
  return run;
}

void BM_StartupToModuleMenu(benchmark::State& state) {
  const varn::testing::TempDir scratch(std::filesystem::temp_directory_path(), "varn-bench");
  const std::filesystem::path& drive = scratch.path();
  const std::string program = std::string(VARN_BINARY_DIR) + "/varnpas";
  run_once(program, "VARN Menu", drive);  // the first start writes VARN.DAT; the runs measured read it

  std::vector<double> cpu, floor_cpu, ratio, wall, peak, user, sys, floor_user, floor_sys, faults,
      floor_faults;
  for (auto _ : state) {
    const Run floor = run_once(varn::bench::floor_program(), "NCURSES FLOOR", drive);
    const Run run = run_once(program, "VARN Menu", drive);
    if (!run.reached || !floor.reached) {
      state.SkipWithError("the module menu or the floor's screen did not appear");
      break;
    }
    state.SetIterationTime(run.cpu);
    cpu.push_back(run.cpu * 1e3);
    floor_cpu.push_back(floor.cpu * 1e3);
    ratio.push_back(run.cpu / floor.cpu);
    wall.push_back(run.wall * 1e3);
    peak.push_back(run.peak_mb);
    user.push_back(run.user * 1e3);
    sys.push_back(run.sys * 1e3);
    floor_user.push_back(floor.user * 1e3);
    floor_sys.push_back(floor.sys * 1e3);
    faults.push_back(run.faults);
    floor_faults.push_back(floor.faults);
  }
  varn::bench::put_spread(state, "cpu_ms", cpu);
  varn::bench::put_spread(state, "floor_cpu_ms", floor_cpu);
  varn::bench::put_spread(state, "ratio", ratio);
  // The whole run (to its end after Escape), user and system time apart.
  state.counters["user_ms_med"] = varn::bench::spread(user).median;
  state.counters["sys_ms_med"] = varn::bench::spread(sys).median;
  state.counters["floor_user_ms_med"] = varn::bench::spread(floor_user).median;
  state.counters["floor_sys_ms_med"] = varn::bench::spread(floor_sys).median;
  state.counters["faults_med"] = varn::bench::spread(faults).median;
  state.counters["floor_faults_med"] = varn::bench::spread(floor_faults).median;
  state.counters["wall_ms_med"] = varn::bench::spread(wall).median;
  state.counters["peak_MB_med"] = varn::bench::spread(peak).median;
}

BENCHMARK(BM_StartupToModuleMenu)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

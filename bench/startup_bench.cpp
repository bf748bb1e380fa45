// Start-up: build/varnpas run under a pseudo-terminal until the module menu
// waits for its first key, the opening screen's waits each ended by a key.
// Wall time from the start of the process to the menu on the terminal, and
// the process's peak memory (it is then ended by Escape). Goal: under 30 ms
// and 8 MB; the figures reported are the medians over the runs.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
  double seconds = 0;     // to the menu
  double peak_mb = 0;     // maximum resident set
  bool reached = false;
};

// The menu is up once its first entry has been written, highlighted, after
// the opening screen.
constexpr const char* kMenuText = "VARN Menu";

Run run_once(const std::filesystem::path& drive) {
  Run run;
  const std::string program = std::string(VARN_BINARY_DIR) + "/varnpas";
  struct winsize size {};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  const Clock::time_point start = Clock::now();
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return run;
  if (pid == 0) {
    if (chdir(drive.c_str()) != 0) _exit(127);
    unsetenv("LINES");
    unsetenv("COLUMNS");
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    setenv("VARNPAS_TONE", "off", 1);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }

  // Every screen the program shows before the menu is followed by a wait of
  // the opening screen: answer each with a key, and send one anyway when the
  // terminal has been quiet for a few milliseconds.
  std::string seen;
  const Clock::time_point give_up = start + std::chrono::seconds(10);
  while (!run.reached && Clock::now() < give_up) {
    pollfd p{master, POLLIN, 0};
    const int ready = poll(&p, 1, 3);
    if (ready > 0) {
      char buffer[65536];
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      seen.append(buffer, static_cast<size_t>(n));
      if (seen.find(kMenuText) != std::string::npos) {
        run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        run.reached = true;
        break;
      }
      // Keep the tail only: the text may straddle two reads.
      if (seen.size() > 64) seen.erase(0, seen.size() - 64);
    }
    const char key = 'z';  // no module title begins with it
    if (write(master, &key, 1) != 1) break;
  }

  const char escape = 27;
  if (write(master, &escape, 1) != 1) kill(pid, SIGTERM);
  // Drain the terminal until the program ends.
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 2000) <= 0) {
      kill(pid, SIGKILL);
      break;
    }
    char buffer[4096];
    if (read(master, buffer, sizeof buffer) <= 0) break;
  }
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  close(master);
  run.peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;
  return run;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void BM_StartupToModuleMenu(benchmark::State& state) {
  const varn::bench::ScratchDir scratch;
  const std::filesystem::path& drive = scratch.path();
  run_once(drive);  // the first start writes VARN.DAT; the runs measured read it

  std::vector<double> seconds, peaks;
  for (auto _ : state) {
    const Run run = run_once(drive);
    if (!run.reached) {
      state.SkipWithError("the module menu did not appear");
      break;
    }
    state.SetIterationTime(run.seconds);
    seconds.push_back(run.seconds);
    peaks.push_back(run.peak_mb);
  }
  state.counters["median_ms"] = median(seconds) * 1000.0;
  state.counters["median_peak_MB"] = median(peaks);
  state.counters["max_peak_MB"] = peaks.empty() ? 0 : *std::max_element(peaks.begin(), peaks.end());
}

BENCHMARK(BM_StartupToModuleMenu)->UseManualTime()->Iterations(25)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

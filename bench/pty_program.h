// PtyProgram: a program run on a pseudo-terminal, with the benchmark as its
// terminal: every byte it writes is read (and timed), keys are typed into
// it, and its CPU time is read while it runs (/proc/PID/schedstat, in
// nanoseconds) and once it ended (its resource usage).
//
//   PtyProgram p({"build/varnpas"}, {"TERM=xterm-256color"}, drive);
//   p.read_until("VARN Menu");            // its output as it comes
//   p.read_until_quiet(50ms);              // until it waits
//   const double cpu = p.cpu_seconds();    // so far
//   p.type("\x1B");
//   p.finish();                            // to its end: p.usage()
//
// A second form runs a function of the benchmark in the forked child in
// place of a program (its result is the exit status).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/pty_child.h"

namespace varn::bench {

class PtyProgram {
 public:
  using Clock = std::chrono::steady_clock;

  PtyProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
             const std::filesystem::path& directory, int rows = 25, int cols = 80)
      : PtyProgram(
            [&] {
              std::vector<char*> args;
              for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
              args.push_back(nullptr);
              ::execv(args[0], args.data());
              return 127;
            },
            environment, directory, rows, cols) {}

  PtyProgram(const std::function<int()>& child, const std::vector<std::string>& environment,
             const std::filesystem::path& directory, int rows = 25, int cols = 80) {
    started_at_ = Clock::now();
    pid_ = testing::start_on_pty(rows, cols, environment, child, master_, directory);
  }
  ~PtyProgram() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
  }
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  bool started() const { return pid_ > 0; }
  Clock::time_point started_at() const { return started_at_; }
  // When the last byte was read.
  Clock::time_point last_byte() const { return last_byte_; }

  // Reads until the output read since the last call holds text; false on a
  // timeout or the end of the output.
  bool read_until(std::string_view text, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
      if (window_.find(text) != std::string::npos) {
        window_.clear();
        return true;
      }
      // Keep a tail only: the text may straddle two reads.
      if (window_.size() > 4096) window_.erase(0, window_.size() - 256);
      if (!read_some(deadline)) return false;
    }
  }
  // Reads until nothing came for `quiet`: the program waits. False at the
  // end of the output.
  bool read_until_quiet(std::chrono::milliseconds quiet) {
    for (;;) {
      if (!read_some(Clock::now() + quiet)) return !closed_;
    }
  }
  void type(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::write(master_, bytes.data(), bytes.size());
      if (n <= 0) return;
      bytes.remove_prefix(static_cast<size_t>(n));
    }
  }

  // The CPU time the program has used so far (user and system).
  double cpu_seconds() const {
    const std::string file = "/proc/" + std::to_string(pid_) + "/schedstat";
    unsigned long long ns = 0;
    if (FILE* f = std::fopen(file.c_str(), "r")) {
      if (std::fscanf(f, "%llu", &ns) != 1) ns = 0;
      std::fclose(f);
    }
    return static_cast<double>(ns) / 1e9;
  }

  // Reads to the end of the output and waits for the program to end
  // (killed after the timeout); its exit status, -1 when killed.
  int finish(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const Clock::time_point deadline = Clock::now() + timeout;
    while (!closed_ && Clock::now() < deadline) read_some(deadline);
    if (!closed_) ::kill(pid_, SIGKILL);
    int status = 0;
    ::wait4(pid_, &status, 0, &usage_);
    ended_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // After finish(): what the program used.
  const struct rusage& usage() const { return usage_; }
  double total_cpu_seconds() const {
    auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return s(usage_.ru_utime) + s(usage_.ru_stime);
  }

 private:
  // One read, waiting until the deadline; false when nothing came by then or
  // the output ended.
  bool read_some(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left < 0 ? 0 : left)) <= 0) return false;
    char buffer[65536];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) {
      closed_ = true;
      return false;
    }
    last_byte_ = Clock::now();
    window_.append(buffer, static_cast<size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int master_ = -1;
  bool ended_ = false;
  bool closed_ = false;
  Clock::time_point started_at_{};
  Clock::time_point last_byte_{};
  std::string window_;
  struct rusage usage_{};
};

// min, median and max of a set of figures.
struct Spread {
  double min = 0, median = 0, max = 0;
};
inline Spread spread(std::vector<double> v) {
  if (v.empty()) return {};
  std::sort(v.begin(), v.end());
  return {v.front(), v[v.size() / 2], v.back()};
}

// Puts v's spread into the benchmark's counters NAME_min, NAME_med, NAME_max.
inline void put_spread(benchmark::State& state, const std::string& name, const std::vector<double>& v) {
  const Spread s = spread(v);
  state.counters[name + "_min"] = s.min;
  state.counters[name + "_med"] = s.median;
  state.counters[name + "_max"] = s.max;
}

// The floor program's path (bench/ncurses_floor).
inline std::string floor_program() { return VARN_FLOOR_PROGRAM; }

}  // namespace varn::bench

// The system calls an operation makes, counted by strace attached to this
// process for the time of the operation (strace -c -p), with what attaching
// and detaching themselves cost taken off (an empty operation counted the
// same way). Without strace on the machine there is no count.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace varn::bench {

// Calls by name, and their sum.
struct SyscallTally {
  std::map<std::string, long> calls;
  long total() const {
    long n = 0;
    for (const auto& [name, count] : calls) n += count;
    return n;
  }
  // The calls whose names are among names.
  long of(std::initializer_list<const char*> names) const {
    long n = 0;
    for (const char* name : names)
      if (auto it = calls.find(name); it != calls.end()) n += it->second;
    return n;
  }
};

class SyscallCounter {
 public:
  // scratch: a directory for strace's report.
  explicit SyscallCounter(std::filesystem::path scratch)
      : report_(std::move(scratch) / "strace.txt") {
    const auto empty = traced([] {});
    available_ = empty.has_value();
    if (empty) overhead_ = *empty;
  }

  bool available() const { return available_; }

  // The calls operation made, or nothing when strace cannot count them.
  std::optional<SyscallTally> count(const std::function<void()>& operation) const {
    if (!available_) {
      operation();
      return std::nullopt;
    }
    auto tally = traced(operation);
    if (!tally) return std::nullopt;
    for (auto& [name, n] : tally->calls)
      if (auto it = overhead_.calls.find(name); it != overhead_.calls.end())
        n = std::max(0L, n - it->second);
    return tally;
  }

 private:
  static bool traced_now() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
      if (line.rfind("TracerPid:", 0) == 0) return std::stol(line.substr(10)) != 0;
    return false;
  }

  std::optional<SyscallTally> traced(const std::function<void()>& operation) const {
    std::filesystem::remove(report_);
    const std::string pid = std::to_string(::getpid());
    const pid_t tracer = ::fork();
    if (tracer < 0) return std::nullopt;
    if (tracer == 0) {
      ::execlp("strace", "strace", "-c", "-qq", "-o", report_.c_str(), "-p", pid.c_str(), nullptr);
      ::_exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!traced_now()) {
      int status = 0;
      if (::waitpid(tracer, &status, WNOHANG) == tracer ||
          std::chrono::steady_clock::now() > deadline) {
        ::kill(tracer, SIGKILL);
        ::waitpid(tracer, &status, 0);
        return std::nullopt;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    operation();
    ::kill(tracer, SIGINT);
    int status = 0;
    ::waitpid(tracer, &status, 0);
    return parse();
  }

  // strace -c's table: "% time seconds usecs/call calls [errors] syscall",
  // between two rules, then the total.
  std::optional<SyscallTally> parse() const {
    std::ifstream in(report_);
    if (!in) return std::nullopt;
    SyscallTally tally;
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream words(line);
      std::vector<std::string> w;
      for (std::string word; words >> word;) w.push_back(word);
      if (w.size() < 5 || w[0].find('.') == std::string::npos || w.back() == "total") continue;
      tally.calls[w.back()] += std::stol(w[3]);
    }
    return tally;
  }

  std::filesystem::path report_;
  bool available_ = false;
  SyscallTally overhead_;
};

}  // namespace varn::bench

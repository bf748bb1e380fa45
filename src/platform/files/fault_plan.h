// FaultPlan: makes the program's file calls fail on demand, for tests.
//
// Every read, write, sync, open, rename, link and removal of the program's
// files goes through file_io.h, and each of those calls asks the plan first.
// A test arms the plan to fail the Nth call of one kind (optionally only on
// files whose path contains a given text) with a chosen errno, once or from
// then on, and steps N through 1, 2, 3 ... until the operation succeeds, so
// that every failure point of the operation is covered. A fault may also
// run a hook at its call, before the call goes on (or fails): a station
// stopped, stalled or killed at that exact step. Unarmed, the check is one
// relaxed atomic load.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace varn {

enum class FileCall { open, read, write, sync, rename, link, remove, truncate };

struct Fault {
  // Fails the nth call of the kind from arming on (1: the next one) with
  // error; an error of 0 lets it go ahead (a fault that only runs a hook).
  Fault(FileCall call, int nth, int error) : call(call), nth(nth), error(error) {}
  // Every later call of the kind fails too.
  Fault& from_then_on() { persistent = true; return *this; }
  // Only calls on paths that contain text count.
  Fault& on_paths_with(std::string text) { path_contains = std::move(text); return *this; }
  // The failing write writes this many bytes first, as a disk that fills up
  // in the middle of a write does.
  Fault& after_writing(size_t bytes) { partial_bytes = bytes; return *this; }
  // Runs hook at the call, before it goes ahead or fails: it may sleep,
  // wait for the test's word, or end the process.
  Fault& run_first(std::function<void()> hook) { this->hook = std::move(hook); return *this; }

  FileCall call;
  int nth;
  int error;
  bool persistent = false;
  std::string path_contains;
  size_t partial_bytes = 0;
  std::function<void()> hook;
};

class FaultPlan {
 public:
  static void arm(Fault fault);
  // Arms one more fault beside those armed, each counting its own calls (a
  // file system without two calls, say).
  static void add(Fault fault);
  static void disarm();
  // Calls of the kind first armed counted so far (a test learns how many
  // calls an operation makes by running it once armed with a large nth).
  static int calls();

  // Asked by the file calls: 0 to go ahead, or the errno to fail with. For a
  // write, partial is set to the bytes to write before failing.
  static int check(FileCall call, std::string_view path, size_t* partial = nullptr);
};

// Arms a plan for the life of a scope.
class ScopedFault {
 public:
  explicit ScopedFault(Fault fault) { FaultPlan::arm(std::move(fault)); }
  ~ScopedFault() { FaultPlan::disarm(); }
  ScopedFault(const ScopedFault&) = delete;
  ScopedFault& operator=(const ScopedFault&) = delete;
};

}  // namespace varn

// The faults a change of the suite's files is tried against, each failing
// in turn at the first, second ... call of its kind until the change goes
// through: a write cut off by a full disk or a quota, a sync, a rename.
#pragma once

#include <cerrno>
#include <chrono>
#include <functional>
#include <string>

#include "platform/errors/error_dispatch.h"
#include "platform/files/fault_plan.h"
#include "support/platform_stack.h"

namespace varn::testing {

struct FileFault {
  FileCall call;
  int error;
};

inline constexpr FileFault kChangeFaults[] = {
    {FileCall::write, ENOSPC}, {FileCall::write, EDQUOT}, {FileCall::sync, EIO}, {FileCall::rename, EIO}};

// The calls at which a station is killed in turn, each at the first,
// second ... call of its kind until the change goes through, with their
// names for the test's trace.
inline constexpr FileCall kChangeCalls[] = {FileCall::write, FileCall::sync, FileCall::rename};
inline const char* call_name(FileCall call) {
  return call == FileCall::write ? "write" : call == FileCall::sync ? "sync" : call == FileCall::rename ? "rename" : "call";
}

// Runs a change on the station; answers the message of the run-time error
// that broke it off, or "". The station's tables are closed after it and
// the keys the break left unread dropped, so that the next run starts
// afresh.
inline std::string run_to_end(PlatformStack& station, const std::function<void()>& change) {
  std::string error;
  try {
    change();
  } catch (const Break& b) {
    error = b.message;
  }
  station.platform.tables.close_all();
  station.platform.keyboard.discard_typeahead();
  while (station.term.pending() > 0) station.platform.keyboard.inkey(std::chrono::seconds(1));
  return error;
}

}  // namespace varn::testing

// A table-engine test bench: a temporary drive, a FakeClock, an error
// dispatch whose procedures record every error raised, and the work areas.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/clock/fake_clock.h"
#include "platform/clock/system_clock.h"
#include "platform/db/work_areas.h"
#include "platform/errors/error_dispatch.h"
#include "platform/errors/routine_stack.h"
#include "platform/files/dos_path.h"
#include "support/password_fields.h"
#include "support/temp_dir.h"

namespace varn::db::testing {

using varn::testing::password_fields;
using varn::testing::read_bytes;
using varn::testing::TempDir;
using varn::testing::write_bytes;

// One error as its procedure received it: description, model (open and
// misc errors), file (open errors) or name (undefined identifiers).
struct Raised {
  ErrorKind kind;
  std::string description;
  std::string model;
  std::string detail;  // the file of an open error, the name of an undefined one
  int os_error = 0;    // DOSERROR() after an open error
};

class DbBench {
 public:
  DbBench() : paths(dir.path()), errors(routines), tables(paths, errors, clock) {
    auto record = [this](ErrorKind kind) {
      return [this, kind](const std::vector<Value>& args) -> Value {
        auto text = [&](size_t i) {
          return i < args.size() && is_text(args[i]) ? std::get<std::string>(args[i]) : std::string();
        };
        Raised r{kind, text(2), text(3), text(4), errors.last_os_error()};
        raised.push_back(r);
        return respond ? respond(r) : Value(false);
      };
    };
    for (ErrorKind k : {ErrorKind::misc, ErrorKind::undefined, ErrorKind::open,
                        ErrorKind::database, ErrorKind::operand_fault})
      errors.register_procedure(ErrorDispatch::procedure_for(k), record(k));
  }

  // Every error raised since the last take(), oldest first.
  std::vector<Raised> take() {
    std::vector<Raised> out;
    out.swap(raised);
    return out;
  }

  TempDir dir;
  DosPaths paths;
  FakeClock clock;
  RoutineStack routines;
  ErrorDispatch errors;
  WorkAreas tables;
  // What the error procedures answer; false (skip, end) when unset.
  std::function<Value(const Raised&)> respond;
  std::vector<Raised> raised;
};

// The engine as another station runs it on the same drive: the real clock,
// and no error procedures (an error ends the station with a Break).
struct StationEngine {
  explicit StationEngine(const std::filesystem::path& drive)
      : paths(drive), errors(routines), tables(paths, errors, clock) {
    tables.set_exclusive(false);
  }
  DosPaths paths;
  SystemClock clock;
  RoutineStack routines;
  ErrorDispatch errors;
  WorkAreas tables;
};

}  // namespace varn::db::testing

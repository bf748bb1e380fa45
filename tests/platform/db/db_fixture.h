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
#include "support/error_answers.h"
#include "support/password_fields.h"
#include "support/temp_dir.h"

namespace varn::db::testing {

using varn::testing::password_fields;
using varn::testing::read_bytes;
using varn::testing::TempDir;
using varn::testing::write_bytes;

// One error as the policy received it: description, model (open and misc
// errors; for a failed read or write the file and the system's cause),
// file (open errors) or name (undefined identifiers).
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
    varn::testing::ErrorAnswers& answers = varn::testing::ErrorAnswers::install(errors);
    auto record = [this](const RuntimeError& e) {
      const bool database = e.kind == ErrorKind::database;
      Raised r{e.kind, e.description,
               database ? (e.file.empty() ? std::string() : ErrorDispatch::file_and_cause(e)) : e.model,
               e.kind == ErrorKind::undefined ? e.name : e.kind == ErrorKind::open ? e.file : std::string(),
               errors.last_os_error()};
      raised.push_back(r);
      return ErrorReply::retry_if(respond && respond(r));
    };
    answers.misc = answers.undefined = answers.open = answers.database = answers.expression = record;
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
  // Whether the operation that failed is tried again; not when unset.
  std::function<bool(const Raised&)> respond;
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

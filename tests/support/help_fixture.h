// The help's tests: the program on the shared stack, its terminal seen
// through the witness that keeps the screen the user saw at each key, with
// the built-in colour table, the error procedures, exclusive opening off as
// after start-up, and F1 bound to the context help as the password browser
// leaves it; the help table's records and helpers.
//
// Keys are scripted a millisecond apart, so that the screen at a key is the
// one the program showed while it waited for it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "error_handling/error_procedures.h"
#include "help/context_help.h"
#include "platform/db/work_areas.h"
#include "platform/keyboard/key_codes.h"
#include "platform/screen/screen_text.h"
#include "screen_layout/colour_setup.h"
#include "suite/help_table.h"
#include "support/on_temp_drive.h"
#include "support/program_stack.h"
#include "support/test_bytes.h"

namespace varn::testing {

using namespace std::chrono_literals;

// One record of the help table as the engine reads it.
struct HelpRecord {
  std::string module, callprg, helpvar, note, lastdate, lastuser;
};

// The help table's fields (suite/help_table.h), LASTUSER lastuser_width wide.
inline std::vector<db::FieldSpec> help_fields(int lastuser_width = kNameWidth) {
  std::vector<db::FieldSpec> fields = help_table_structure();
  fields.back().length = lastuser_width;
  return fields;
}

inline Attribute attribute_of(const std::string& spec) {
  Screen s;
  s.set_colour(spec);
  return s.colour().standard();
}

// Another station's program on the same drive, tables opened shared.
struct StationProgram : ProgramStack {
  explicit StationProgram(const std::filesystem::path& root) : ProgramStack(root) {
    theme.colours = colour_table();
    platform.tables.set_exclusive(false);
    register_error_procedures(platform, theme, error_report, subsystems);
  }
};

class HelpTest : public ::testing::Test, protected OnTempDrive<ProgramStack> {
 protected:
  static constexpr int kScratchArea = 200;
  static constexpr const char* kHome = "\\VARN\\VARNHELP";

  HelpTest() : OnTempDrive({.witness = true}) {
    theme.colours = colour_table();
    platform.tables.set_exclusive(false);
    register_error_procedures(platform, theme, error_report, subsystems);
    platform.keyboard.bind(key::kF1, help_hot_key(platform, theme, session));
  }

  void help(const std::string& routine, const std::string& variable = "") {
    run_context_help(platform, theme, session, routine, 0, variable);
  }

  // The help table (and its directory), empty, without an index.
  void make_help_table(const std::string& name = kHome,
                       const std::vector<db::FieldSpec>& fields = help_fields()) {
    const size_t slash = name.rfind('\\');
    if (slash != std::string::npos && slash > 0)
      std::filesystem::create_directories(drive.path() / name.substr(1, slash - 1));
    platform.tables.create(name, fields);
  }

  // Runs f with the help table open in a scratch area, then puts the
  // selected area back.
  template <typename F>
  void with_table(const std::string& name, F f) {
    const int was = platform.tables.selected();
    platform.tables.select(kScratchArea);
    platform.tables.use(name, false);
    f(platform.tables);
    platform.tables.close();
    platform.tables.select(was);
  }

  void add_note(const std::string& routine, const std::string& variable, const std::string& note,
                const std::string& name = kHome) {
    with_table(name, [&](db::WorkAreas& t) {
      ASSERT_TRUE(t.append_blank());
      t.put("MODULE", std::string("VARNPAS"));
      t.put("CALLPRG", routine);
      t.put("HELPVAR", variable);
      t.put("HELP_NOTE", note);
      t.unlock();
    });
  }

  std::vector<HelpRecord> records(const std::string& name = kHome) {
    std::vector<HelpRecord> out;
    with_table(name, [&](db::WorkAreas& t) {
      for (t.go_top(); !t.eof(); t.skip()) {
        HelpRecord r;
        r.module = std::get<std::string>(t.get("MODULE"));
        r.callprg = std::get<std::string>(t.get("CALLPRG"));
        r.helpvar = std::get<std::string>(t.get("HELPVAR"));
        r.note = std::get<std::string>(t.get("HELP_NOTE"));
        r.lastdate = std::get<Date>(t.get("LASTDATE")).dtos();
        r.lastuser = std::get<std::string>(t.get("LASTUSER"));
        out.push_back(r);
      }
    });
    return out;
  }

  // The screen when the i-th key (from 0) was taken.
  const Screen& at_key(size_t i) const {
    static const Screen none;
    return i < witness.at_key.size() ? witness.at_key[i] : none;
  }
  std::string today() const { return clock.local().date.dtos(); }
  Attribute attr(std::string ColourVariables::*colour) const {
    return attribute_of(theme.colours.*colour);
  }
};

}  // namespace varn::testing

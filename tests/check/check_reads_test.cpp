// varnpas-check reads every file through the file seam: a file that the
// system will not read is a finding naming it, never a suite found sound.
#include <gtest/gtest.h>

#include <sstream>

#include "check/check_fixture.h"
#include "platform/files/fault_plan.h"
#include "platform/files/variable_file.h"

namespace varn::check {
namespace {

using testing::write_bytes;

// True iff a line of the checker's output is an error on the file.
bool has_error_on(const std::string& out, const std::string& file) {
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    const size_t at = line.find("\\" + file + " (");
    if (at != std::string::npos && line.find("): error: ", at) != std::string::npos) return true;
  }
  return false;
}

TEST(CheckReads, AFileTheSystemWillNotReadIsAFindingNamingIt) {
  struct Case {
    const char* file;
    FileCall call;
  };
  // (The index is read by its path through the directory's descriptor,
  // which names no file: its reads cannot be told from the others.)
  const Case cases[] = {{"VARN.DAT", FileCall::open},     {"VARN.DAT", FileCall::read},
                        {"VARNPAS.CFG", FileCall::open},  {"VARNPAS.CFG", FileCall::read},
                        {"VARNHELP.DBF", FileCall::open}, {"VARNHELP.DBF", FileCall::read},
                        {"VARNHELP.DBT", FileCall::open}, {"VARNHELP.DBT", FileCall::read},
                        {"VARNHELP.NTX", FileCall::open}};
  for (const auto& [file, call] : cases) {
    SCOPED_TRACE(std::string(file) + (call == FileCall::open ? " open" : " read"));
    CheckSuite suite;
    const std::vector<uint8_t> dat = encode_variables({{"E_VARNPOS", Value(std::string("\\VARNPOS\\"))}});
    write_bytes(suite / "VARN.DAT", std::string(dat.begin(), dat.end()));
    ASSERT_EQ(run_checker({suite.drive_arg()}).status, kExitSound);
    ScopedFault refused(Fault(call, 1, EIO).from_then_on().on_paths_with(file));
    const CheckRun run = run_checker({suite.drive_arg()});
    EXPECT_EQ(run.status, kExitProblems) << run.out << run.err;
    EXPECT_TRUE(has_error_on(run.out, file)) << run.out;
  }
}

}  // namespace
}  // namespace varn::check

// A small suite for varnpas-user's tests: the module directory VARNPOS with
// a password table written straight in the stored format (VARN.DAT left to
// the defaults), the tool run in this process with a password on its
// standard input, and the table read back by the independent reader.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/db/dbf_header.h"
#include "suite/password_scrambling.h"
#include "support/command_output.h"
#include "support/dbf_bytes.h"
#include "support/password_fields.h"
#include "support/python_reader.h"
#include "support/temp_dir.h"
#include "support/test_bytes.h"
#include "user_tool/run_user_tool.h"

namespace varn::user_tool {

using testing::pad;

struct ToolRun {
  int status = -1;
  std::string out, err;
};

// Runs varnpas-user with these arguments, input as its standard input (a
// pipe) and no VARNPAS_* variables.
inline ToolRun run_tool(std::vector<std::string> args, const std::string& input = "") {
  args.insert(args.begin(), "varnpas-user");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  char* environment[] = {nullptr};
  int fds[2];
  if (::pipe(fds) != 0) return {};
  (void)!::write(fds[1], input.data(), input.size());
  ::close(fds[1]);
  FILE* out = std::tmpfile();
  FILE* err = std::tmpfile();
  ToolRun run;
  run.status =
      run_user_tool(static_cast<int>(args.size()), argv.data(), environment, fds[0], out, err);
  ::close(fds[0]);
  run.out = testing::read_stream(out);
  run.err = testing::read_stream(err);
  return run;
}

struct UserRow {
  std::string name, password;
  bool marked = false;
  std::string program = "VARNPOS", exclude, comment;
};

// A password table's bytes: header, the records, 0x1A.
inline std::string password_table(const std::vector<UserRow>& rows) {
  const std::vector<db::FieldSpec> fields = testing::password_fields();
  std::vector<std::string> records;
  for (const UserRow& r : rows) {
    records.push_back(testing::dbf_record(fields,
                                          {r.name, scramble_password(r.password), "20240506",
                                           "20240506", "10:00:00", r.program, r.exclude, r.comment},
                                          r.marked ? '*' : ' '));
  }
  return testing::dbf_table_bytes(fields, records);
}

// A suite whose VARNPOS module holds the table a fresh install makes.
class UserSuite {
 public:
  UserSuite() {
    write_users({{"MASTER", "VARN", false, "VARNPOS", "", "INITIAL STARTUP"},
                 {"DEMO USER", "DU", false, "VARNPOS", "6,7", "DEMO USE OF EXCLUDE"},
                 {"DEMO USER", "DEMOPW", false, "VARNPOS", "6,7", "DEMO USE OF EXCLUDE"}});
  }
  const std::filesystem::path& root() const { return dir_.path(); }
  std::filesystem::path table() const { return dir_ / "VARNPOS/VARNPAS.CFG"; }
  void write_users(const std::vector<UserRow>& rows) const {
    dir_.write("VARNPOS/VARNPAS.CFG", password_table(rows));
  }
  std::string table_bytes() const { return dir_.read("VARNPOS/VARNPAS.CFG"); }

  // The tool on this suite's module VARNPOS: --drive and --module first.
  ToolRun run(std::vector<std::string> args, const std::string& input = "") const {
    args.insert(args.begin(), {"--drive", root().string(), "--module", "VARNPOS"});
    return run_tool(std::move(args), input);
  }
  // The records as python3-dbf reads them (tests/passwords/read_password_table.py).
  std::string records() const {
    return testing::python_reader_output("tests/passwords/read_password_table.py", table());
  }

 private:
  testing::TempDir dir_;
};

// The stored form of a password as the reader prints it (hex).
inline std::string stored_hex(const std::string& password) {
  static const char* kDigits = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : scramble_password(password)) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}

}  // namespace varn::user_tool

// The independent readers: python3-dbf scripts under tests/ that print a
// table's records without the program's table engine, and the output of
// other commands that read what the program wrote (the built checker).
//
// Needs the compile definition VARN_SOURCE_DIR.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace varn::testing {

// What a shell command printed on its standard output.
inline std::string command_output(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    ::pclose(pipe);
  }
  return out;
}

// Runs an independent reader (a python3-dbf script under tests/) on a table;
// returns what it printed, its errors included.
inline std::string python_reader_output(const std::string& script, const std::filesystem::path& table) {
  return command_output("/usr/bin/python3 '" + std::string(VARN_SOURCE_DIR) + "/" + script + "' '" +
                        table.string() + "' 2>&1");
}

}  // namespace varn::testing

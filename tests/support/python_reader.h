// The independent readers: python3-dbf scripts under tests/ that print a
// table's records without the program's table engine.
//
// Needs the compile definition VARN_SOURCE_DIR.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace varn::testing {

// Runs an independent reader (a python3-dbf script under tests/) on a table;
// returns what it printed, its errors included.
inline std::string python_reader_output(const std::string& script, const std::filesystem::path& table) {
  const std::string command = "/usr/bin/python3 '" + std::string(VARN_SOURCE_DIR) + "/" + script + "' '" +
                              table.string() + "' 2>&1";
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    ::pclose(pipe);
  }
  return out;
}

}  // namespace varn::testing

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

// The errors that the built checker (varnpas-check, run as the program it
// is) finds on the suite at drive about files whose name holds about, a
// line each, and its warning of records past a table's count (what an
// append cut off between its record and its count leaves); its other
// warnings (weak passwords, the mount) and its findings on other files are
// left out (a test drive has no VARN.DAT, say). Needs VARN_BINARY_DIR.
inline std::string checker_errors_about(const std::filesystem::path& drive, const std::string& about) {
  const std::string out =
      command_output(std::string(VARN_BINARY_DIR) + "/varnpas-check --drive '" + drive.string() + "' 2>&1");
  std::string lines;
  for (size_t at = 0; at < out.size();) {
    size_t end = out.find('\n', at);
    if (end == std::string::npos) end = out.size();
    const std::string line = out.substr(at, end - at);
    const bool past_count = line.find("past the header's count") != std::string::npos;
    if (line.find(about) != std::string::npos && (past_count || line.find(": warning: ") == std::string::npos))
      lines += line + "\n";
    at = end + 1;
  }
  return lines;
}

}  // namespace varn::testing

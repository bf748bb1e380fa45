// What a program printed: a stream read whole, and a shell command run with
// its output and exit status, for tests that run the built programs.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace varn::testing {

// The whole of a stream that was written (a tmpfile), from its start; the
// stream is closed.
inline std::string read_stream(FILE* f) {
  std::string text;
  std::rewind(f);
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  std::fclose(f);
  return text;
}

struct CommandOutput {
  int status = -1;  // the exit status; -1 when a signal ended it
  std::string out;
};

// Runs command in /bin/sh and collects what it writes to its standard
// output (add 2>&1 for its errors).
inline CommandOutput shell_output(const std::string& command) {
  CommandOutput ran;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) ran.out.append(buf, n);
    const int raw = ::pclose(pipe);
    ran.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  return ran;
}

}  // namespace varn::testing

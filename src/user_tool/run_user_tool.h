// run_user_tool: the whole of varnpas-user: the command line, the module's
// table, the command under the stations' locks, and the exit status.
#pragma once

#include <cstdio>

namespace varn::user_tool {

inline constexpr int kExitDone = 0;
inline constexpr int kExitRefused = 1;    // a rule, a station's hold, no such user
inline constexpr int kExitCannotRun = 2;  // usage, no suite, no table, a failed write

// input: where a password is read (standard input); out: list's output and
// --help; err: usage errors, refusals, failures and a terminal's prompts.
int run_user_tool(int argc, char** argv, char** environment, int input, FILE* out, FILE* err);

}  // namespace varn::user_tool

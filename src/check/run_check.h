// run_check: the whole of varnpas-check: the command line, the suite, every
// check, the repairs when asked, the report and the exit status.
#pragma once

#include <cstdio>

namespace varn::check {

inline constexpr int kExitSound = 0;     // nothing found
inline constexpr int kExitProblems = 1;  // problems found, or left after --repair
inline constexpr int kExitCannotRun = 2; // bad usage, no suite

// out: the report; err: usage errors, progress and what could not run.
int run_check(int argc, char** argv, char** environment, FILE* out, FILE* err);

}  // namespace varn::check

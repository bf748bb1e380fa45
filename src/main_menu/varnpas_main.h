// The process around the main routine: settings, the terminal, the
// platform, VARNPAS itself, and the exit status.
#pragma once

namespace varn {

// Returns the process's exit status: 0 after the program ran; 1 when it
// could not start (not on a terminal, a setting that makes no sense).
int run_varnpas(int argc, char** argv);

}  // namespace varn

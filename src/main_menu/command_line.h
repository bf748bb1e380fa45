// The two questions asked of a program before it is run: "varnpas --help"
// and "varnpas --version". Only these two, exactly, as the first argument,
// are answered (on stdout, exit status 0, no terminal needed); every other
// argument means nothing to varnpas, since the suite's modules start it
// with arguments of their own.
#pragma once

#include <optional>
#include <string>

namespace varn {

// The text to print for the command line, or nothing when the program is
// to run.
std::optional<std::string> command_line_answer(int argc, const char* const* argv);

}  // namespace varn

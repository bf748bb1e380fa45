// The options of the suite's command-line tools (varnpas-check,
// varnpas-demo-suite), parsed with getopt_long as GNU programs parse theirs:
// long options and their abbreviations, "--name=value" or "--name value",
// one-letter forms that may be grouped, operands anywhere, "--" ending the
// options. A usage error is worded as getopt itself words it
// ("unrecognized option '--bogus'", "option '--drive' requires an
// argument" ...), and printed with the line that points to --help.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace varn {

struct CommandOption {
  const char* name;     // the long name, without "--"
  bool takes_argument;  // required, as "--name VALUE" or "--name=VALUE"
  char letter;          // the one-letter form, or 0 for none
};

struct GivenOption {
  size_t index;          // which of the program's options
  std::string argument;  // its value; empty for an option that takes none
};

struct ParsedCommandLine {
  std::vector<GivenOption> options;   // in the order given
  std::vector<std::string> operands;  // the other arguments, in order
  std::string error;                  // non-empty: the usage error, as getopt words it
};

// Parses argv[1..argc) against the program's options. argv's order may be
// changed (getopt moves the operands after the options).
ParsedCommandLine parse_command_options(int argc, char** argv, std::span<const CommandOption> options);

// What a program prints on stderr for a usage error, GNU style:
//   PROGRAM: ERROR
//   Try 'PROGRAM --help' for more information.
std::string usage_error_text(std::string_view program, std::string_view error);

}  // namespace varn

// The command line of varnpas-check (getopt_long):
//   varnpas-check [--drive DIR] [--module NAME]... [--repair] [--json] [--quiet] [--help] [--version]
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace varn::check {

struct Options {
  std::optional<std::string> drive;  // overrides the setting "drive"
  std::vector<std::string> modules;  // module directories or settings (VARNPOS, E_VARNPOS)
  bool repair = false;
  bool json = false;
  bool quiet = false;
  bool help = false;
  bool version = false;
};

struct ParsedOptions {
  Options options;
  std::string error;  // non-empty: bad usage, in getopt's words ("unrecognized option '--bogus'")
};

ParsedOptions parse_options(int argc, char** argv);

// The text of --help.
std::string usage_text();

}  // namespace varn::check

// The command line of varnpas-user (platform/command_line: options may stand
// before, between or after the operands, and are abbreviated as GNU programs
// take them):
//   varnpas-user [--drive DIR] --module NAME list [--json]
//   varnpas-user [--drive DIR] --module NAME add USER [--program P] [--exclude E] [--comment C]
//   varnpas-user [--drive DIR] --module NAME passwd USER [--record N] [--wait SECONDS]
//   varnpas-user [--drive DIR] --module NAME mark|unmark USER [--record N] [--wait SECONDS]
// A bad command line is told in the wording of the GNU tools
// (usage_error_text).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace varn::user_tool {

enum class Command { list, add, passwd, mark, unmark };

struct Options {
  Command command = Command::list;
  std::string user;                  // the USER operand as given (UTF-8)
  std::optional<std::string> drive;  // overrides the setting "drive"
  std::string module;                // a module directory or setting (VARNPOS, E_VARNPOS)
  bool json = false;
  // How long a station's hold on the table or the record is waited for.
  std::chrono::milliseconds wait{10'000};
  std::optional<uint32_t> record;  // which record, when the name is stored more than once
  std::optional<std::string> program, exclude, comment;  // add only
  bool help = false;
  bool version = false;
};

struct ParsedOptions {
  Options options;
  std::string error;  // non-empty: bad usage, the message to print (without the program's name)
};

ParsedOptions parse_options(int argc, char** argv);

// The text of --help.
std::string usage_text();

}  // namespace varn::user_tool

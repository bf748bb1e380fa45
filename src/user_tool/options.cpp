/*
 * Turns the argument list into an Options value or a single error message. parse_options first
 * lets parse_command_options split options from operands, then stores the options one by one,
 * converting numbers on the way, and last checks the operands and which options go with which
 * command. The first problem found ends the parse, so a caller must look at error before using the
 * options.
 */
#include "user_tool/options.h"

#include <cmath>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/command_line/command_options.h"

namespace varn::user_tool {

namespace {

// The whole text must be a finite number from 0 to 31,536,000 (365 days), which also keeps the
// product far inside the range of int64_t. Fractions are rounded to the nearest millisecond: "2.5"
// gives 2500 and "1.2346" gives 1235. Empty text leaves end at text and is refused.
std::optional<std::chrono::milliseconds> seconds(const char* text) {
  char* end = nullptr;
  const double s = std::strtod(text, &end);
  if (end == text || *end != '\0' || !std::isfinite(s) || s < 0 || s > 86'400.0 * 365)
    return std::nullopt;
  return std::chrono::milliseconds(static_cast<int64_t>(std::llround(s * 1000)));
}

std::optional<uint32_t> record_number(const char* text) {
  char* end = nullptr;
  // strtoull would skip leading blanks and take a sign, turning "-1" into a huge number, so the
  // first character must be a digit. This refuses empty text too.
  if (*text < '0' || *text > '9') return std::nullopt;
  const unsigned long long n = std::strtoull(text, &end, 10);
  // "7a" stops at the letter and is refused, as is 0. A number too large for strtoull comes back
  // as its maximum, which the upper limit also catches.
  if (*end != '\0' || n == 0 || n > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<uint32_t>(n);
}

struct CommandName {
  const char* name;
  Command command;
};
constexpr CommandName kCommands[] = {{"list", Command::list},
                                     {"add", Command::add},
                                     {"passwd", Command::passwd},
                                     {"mark", Command::mark},
                                     {"unmark", Command::unmark}};

}  // namespace

ParsedOptions parse_options(int argc, char** argv) {
  // These values are positions in kOptions, since given.index is matched against them; a new
  // option must take the same place in both lists.
  enum : size_t {
    kDrive,
    kModule,
    kJson,
    kWait,
    kRecord,
    kProgram,
    kExclude,
    kComment,
    kHelp,
    kVersion
  };
  static constexpr CommandOption kOptions[] = {
      {"drive", true, 0},   {"module", true, 0},   {"json", false, 0},   {"wait", true, 0},
      {"record", true, 0},  {"program", true, 0},  {"exclude", true, 0}, {"comment", true, 0},
      {"help", false, 'h'}, {"version", false, 0},
  };
  const ParsedCommandLine command = parse_command_options(argc, argv, kOptions);
  ParsedOptions parsed;
  Options& o = parsed.options;
  // Returns a copy of parsed, so the options stored so far travel along with the error.
  auto fail = [&](std::string message) {
    parsed.error = std::move(message);
    return parsed;
  };
  if (!command.error.empty()) return fail(command.error);
  // A repeated option overwrites its earlier value: "--wait 5 --wait 7" leaves 7000 ms.
  for (const GivenOption& given : command.options) {
    const std::string& value = given.argument;
    switch (given.index) {
      case kDrive: o.drive = value; break;
      case kModule: o.module = value; break;
      case kJson: o.json = true; break;
      case kWait: {
        const std::optional<std::chrono::milliseconds> w = seconds(value.c_str());
        if (!w) return fail("invalid number of seconds '" + value + "'");
        o.wait = *w;
        break;
      }
      case kRecord:
        o.record = record_number(value.c_str());
        if (!o.record) return fail("invalid record number '" + value + "'");
        break;
      case kProgram: o.program = value; break;
      case kExclude: o.exclude = value; break;
      case kComment: o.comment = value; break;
      case kHelp: o.help = true; break;
      case kVersion: o.version = true; break;
    }
  }
  // Help and version need neither a command nor --module, so they leave before those checks; a
  // malformed option found above still takes precedence.
  if (o.help || o.version) return parsed;

  const std::vector<std::string>& operands = command.operands;
  if (operands.empty()) return fail("missing operand");
  const CommandName* named = nullptr;
  // Command names are compared whole, so an abbreviation such as "pass" is an invalid command.
  for (const CommandName& n : kCommands)
    if (operands[0] == n.name) named = &n;
  if (named == nullptr) return fail("invalid command '" + operands[0] + "'");
  o.command = named->command;
  // The count includes the command word. "add" alone has 1 of 2 and lacks its operand; "list bob"
  // has 2 of 1, and operands[1], "bob", is reported as extra.
  const size_t wanted = o.command == Command::list ? 1 : 2;
  if (operands.size() < wanted) return fail("missing operand after '" + operands[0] + "'");
  if (operands.size() > wanted) return fail("extra operand '" + operands[wanted] + "'");
  if (wanted == 2) o.user = operands[1];

  // An empty --module value cannot be told from an absent one here, and both are refused.
  if (o.module.empty()) return fail("option '--module' is required");
  if (o.json && o.command != Command::list) return fail("option '--json' goes with list only");
  // What counts is that the option was given, not its text: an empty --comment with passwd is
  // refused too.
  if ((o.program || o.exclude || o.comment) && o.command != Command::add)
    return fail("options '--program', '--exclude' and '--comment' go with add only");
  if (o.record && (o.command == Command::list || o.command == Command::add))
    return fail("option '--record' goes with passwd, mark and unmark only");
  return parsed;
}

// The 10 second default and the exit statuses are written out by hand, so a change to
// Options::wait or to the kExit constants must be repeated here.
std::string usage_text() {
  return "Usage: varnpas-user [--drive DIR] --module NAME list [--json]\n"
         "  or:  varnpas-user [--drive DIR] --module NAME add USER [--program P] [--exclude E] "
         "[--comment C]\n"
         "  or:  varnpas-user [--drive DIR] --module NAME passwd USER\n"
         "  or:  varnpas-user [--drive DIR] --module NAME mark USER | unmark USER\n"
         "Lists, adds and changes the users of a VARN module's password table under the\n"
         "stations' locks and the record form's rules. A password is read from standard\n"
         "input (one line; on a terminal twice, without echo) and never printed.\n"
         "\n"
         "  --drive DIR       the suite's root directory (the setting \"drive\")\n"
         "  --module NAME     the module (VARNPOS or E_VARNPOS), its directory from VARN.DAT\n"
         "  --json            list: print one JSON document\n"
         "  --program P       add: the user's PROGRAM (blank, or holds VARN, longer than 5)\n"
         "  --exclude E       add: the user's EXCLUDE list, such as 6,7\n"
         "  --comment C       add: the user's COMMENT\n"
         "  --record N        passwd, mark, unmark: the record, when the name is stored more than "
         "once\n"
         "  --wait SECONDS    how long to wait for another station's hold (default 10)\n"
         "  --help            print this text\n"
         "  --version         print the version\n"
         "\n"
         "Exit status: 0 done, 1 refused (a rule, a station's hold, no such user),\n"
         "2 could not run (usage, no suite, no password table, a failed write).\n";
}

}  // namespace varn::user_tool

#include "user_tool/options.h"

#include <getopt.h>

#include <cmath>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace varn::user_tool {

namespace {

constexpr option kLong[] = {
    {"drive", required_argument, nullptr, 'd'},
    {"module", required_argument, nullptr, 'm'},
    {"json", no_argument, nullptr, 'j'},
    {"wait", required_argument, nullptr, 'w'},
    {"record", required_argument, nullptr, 'r'},
    {"program", required_argument, nullptr, 'p'},
    {"exclude", required_argument, nullptr, 'e'},
    {"comment", required_argument, nullptr, 'c'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// The option's name as written, without its "=value".
std::string option_written(std::string_view arg) {
  return std::string(arg.substr(0, arg.find('=')));
}

// What getopt_long refused, in the words glibc's getopt prints.
std::string refusal(int c, std::string_view arg) {
  const bool long_form = arg.starts_with("--");
  if (c == ':') {
    return long_form ? "option '" + option_written(arg) + "' requires an argument"
                     : "option requires an argument -- '" +
                           std::string(1, static_cast<char>(optopt)) + "'";
  }
  if (!long_form) return "invalid option -- '" + std::string(1, static_cast<char>(optopt)) + "'";
  if (optopt != 0) return "option '" + option_written(arg) + "' doesn't allow an argument";
  const std::string written = option_written(arg);
  std::vector<std::string> matches;
  for (const option* o = kLong; o->name != nullptr; ++o)
    if (std::string_view("--" + std::string(o->name)).starts_with(written))
      matches.push_back(o->name);
  if (matches.size() > 1) {
    std::string text = "option '" + written + "' is ambiguous; possibilities:";
    for (const std::string& m : matches) text += " '--" + m + "'";
    return text;
  }
  return "unrecognized option '" + std::string(arg) + "'";
}

std::optional<std::chrono::milliseconds> seconds(const char* text) {
  char* end = nullptr;
  const double s = std::strtod(text, &end);
  if (end == text || *end != '\0' || !std::isfinite(s) || s < 0 || s > 86'400.0 * 365)
    return std::nullopt;
  return std::chrono::milliseconds(static_cast<int64_t>(std::llround(s * 1000)));
}

std::optional<uint32_t> record_number(const char* text) {
  char* end = nullptr;
  if (*text < '0' || *text > '9') return std::nullopt;
  const unsigned long long n = std::strtoull(text, &end, 10);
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
  ParsedOptions parsed;
  Options& o = parsed.options;
  optind = 0;  // a fresh scan, also when called again in one process
  opterr = 0;
  auto fail = [&](std::string message) {
    parsed.error = std::move(message);
    return parsed;
  };
  for (;;) {
    const int c = getopt_long(argc, argv, ":", kLong, nullptr);
    if (c == -1) break;
    switch (c) {
      case 'd': o.drive = optarg; break;
      case 'm': o.module = optarg; break;
      case 'j': o.json = true; break;
      case 'w': {
        const std::optional<std::chrono::milliseconds> w = seconds(optarg);
        if (!w) return fail("invalid number of seconds '" + std::string(optarg) + "'");
        o.wait = *w;
        break;
      }
      case 'r':
        o.record = record_number(optarg);
        if (!o.record) return fail("invalid record number '" + std::string(optarg) + "'");
        break;
      case 'p': o.program = optarg; break;
      case 'e': o.exclude = optarg; break;
      case 'c': o.comment = optarg; break;
      case 'h': o.help = true; break;
      case 'V': o.version = true; break;
      default: return fail(refusal(c, optind > 0 && optind <= argc ? argv[optind - 1] : ""));
    }
  }
  if (o.help || o.version) return parsed;

  std::vector<std::string> operands(argv + optind, argv + argc);
  if (operands.empty()) return fail("missing operand");
  const CommandName* named = nullptr;
  for (const CommandName& n : kCommands)
    if (operands[0] == n.name) named = &n;
  if (named == nullptr) return fail("invalid command '" + operands[0] + "'");
  o.command = named->command;
  const size_t wanted = o.command == Command::list ? 1 : 2;
  if (operands.size() < wanted) return fail("missing operand after '" + operands[0] + "'");
  if (operands.size() > wanted) return fail("extra operand '" + operands[wanted] + "'");
  if (wanted == 2) o.user = operands[1];

  if (o.module.empty()) return fail("option '--module' is required");
  if (o.json && o.command != Command::list) return fail("option '--json' goes with list only");
  if ((o.program || o.exclude || o.comment) && o.command != Command::add)
    return fail("options '--program', '--exclude' and '--comment' go with add only");
  if (o.record && (o.command == Command::list || o.command == Command::add))
    return fail("option '--record' goes with passwd, mark and unmark only");
  return parsed;
}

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

#include "check/options.h"

#include "platform/command_line/command_options.h"

namespace varn::check {

ParsedOptions parse_options(int argc, char** argv) {
  enum : size_t { kDrive, kModule, kRepair, kJson, kQuiet, kHelp, kVersion };
  static constexpr CommandOption kOptions[] = {
      {"drive", true, 'd'}, {"module", true, 'm'}, {"repair", false, 'r'}, {"json", false, 'j'},
      {"quiet", false, 'q'}, {"help", false, 'h'},  {"version", false, 'V'},
  };
  const ParsedCommandLine command = parse_command_options(argc, argv, kOptions);
  ParsedOptions parsed;
  parsed.error = command.error;
  if (parsed.error.empty() && !command.operands.empty())
    parsed.error = "extra operand '" + command.operands.front() + "'";
  if (!parsed.error.empty()) return parsed;
  Options& o = parsed.options;
  for (const GivenOption& given : command.options) {
    switch (given.index) {
      case kDrive: o.drive = given.argument; break;
      case kModule: o.modules.push_back(given.argument); break;
      case kRepair: o.repair = true; break;
      case kJson: o.json = true; break;
      case kQuiet: o.quiet = true; break;
      case kHelp: o.help = true; break;
      case kVersion: o.version = true; break;
    }
  }
  return parsed;
}

std::string usage_text() {
  return "Usage: varnpas-check [--drive DIR] [--module NAME]... [--repair] [--json] [--quiet]\n"
         "Checks the files of a VARN suite as varnpas finds them (VARNPAS.INI, VARNPAS_*\n"
         "variables, VARN.DAT) and, with --repair, repairs what can be repaired.\n"
         "\n"
         "  --drive DIR      the suite's root directory (the setting \"drive\")\n"
         "  --module NAME    check only this module's directory (VARNPOS or E_VARNPOS); repeatable\n"
         "  --repair         repair what can be repaired, keeping a dated backup of each file\n"
         "  --json           print one JSON document instead of lines\n"
         "  --quiet          print nothing; the exit status tells\n"
         "  --help           print this text\n"
         "  --version        print the version\n"
         "\n"
         "Exit status: 0 no problems, 1 problems found (or left after --repair), 2 could not run.\n";
}

}  // namespace varn::check

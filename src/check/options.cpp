/*
 * Turns the command line into Options in one getopt_long pass, where long options and their
 * one-letter forms share the same cases. It stops at the first mistake and leaves a message in
 * error, printing nothing itself.
 */
#include "check/options.h"

#include <getopt.h>

namespace varn::check {

ParsedOptions parse_options(int argc, char** argv) {
  static const option kLong[] = {
      {"drive", required_argument, nullptr, 'd'}, {"module", required_argument, nullptr, 'm'},
      {"repair", no_argument, nullptr, 'r'},      {"json", no_argument, nullptr, 'j'},
      {"quiet", no_argument, nullptr, 'q'},       {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'V'},     {nullptr, 0, nullptr, 0},
  };
  ParsedOptions parsed;
  Options& o = parsed.options;
  optind = 0;  // a fresh scan, also when called again in one process
  // Keeps getopt_long from writing its own message to stderr, since the caller gets one in error.
  opterr = 0;
  for (;;) {
    // The leading + ends the scan at the first argument that is no option. In "--json x --quiet"
    // the x is reported as unexpected and --quiet is not read.
    const int c = getopt_long(argc, argv, "+d:m:rjqhV", kLong, nullptr);
    if (c == -1) break;
    switch (c) {
      case 'd': o.drive = optarg; break;
      // Names add up over repeated options, whereas a second --drive replaces the first.
      case 'm': o.modules.emplace_back(optarg); break;
      case 'r': o.repair = true; break;
      case 'j': o.json = true; break;
      case 'q': o.quiet = true; break;
      case 'h': o.help = true; break;
      case 'V': o.version = true; break;
      default: {
        const std::string arg = optind > 0 && optind <= argc ? argv[optind - 1] : "";
        // optopt is set for a bad short option, but also for a long one that lacks its value:
        // --drive at the end of the line leaves 'd' there. Testing for the leading -- makes the
        // message say --drive, as typed.
        parsed.error = (optopt != 0 && c == '?' && arg.rfind("--", 0) != 0)
                           ? "unknown or incomplete option -" + std::string(1, static_cast<char>(optopt))
                           : "unknown or incomplete option " + arg;
        return parsed;
      }
    }
  }
  if (optind < argc) parsed.error = "unexpected argument " + std::string(argv[optind]);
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

/*
 * Compares the first argument with two fixed words and returns the finished text on a match, else
 * nullopt. run_varnpas asks before it loads the settings or starts the terminal, so nothing here
 * may depend on either.
 */
#include "main_menu/command_line.h"

#include <string_view>

#include "build_info.h"

namespace varn {
namespace {

// The text is fixed and reads no settings, so a default shown in brackets has to be changed here
// by hand when the settings code changes.
constexpr std::string_view kHelp =
    "Usage: varnpas [--help | --version]\n"
    "\n"
    "The password administrator of the VARN business suite: installs password\n"
    "protection in a module's directory, proves the module's master password,\n"
    "and keeps the users of its password table VARNPAS.CFG. A full-screen\n"
    "program for a terminal of 80x25 in a UTF-8 locale. Start it in the root\n"
    "of the suite (the directory holding VARN.DAT), or name that directory\n"
    "with VARNPAS_DRIVE. Other arguments are ignored.\n"
    "\n"
    "Settings, from VARNPAS.INI in the start directory (\"key = value\" lines),\n"
    "each overridden by the environment variable VARNPAS_<KEY> (capitals, dots\n"
    "as underscores: VARNPAS_DRIVE, VARNPAS_DRIVE_F, VARNPAS_MASTER_PASSWORD):\n"
    "  drive                 root of the current drive (the start directory)\n"
    "  drive.C ... drive.Z   host directory of that drive letter (the current drive)\n"
    "  master_password       master password of a new password table (VARN)\n"
    "  sample_user           name of the two demonstration records (DEMO USER)\n"
    "  sample_password_1, sample_password_2   their passwords (DU, DEMOPW)\n"
    "  tone                  console, bell or off (console on the Linux console,\n"
    "                        else bell)\n"
    "  mouse                 on or off (on)\n"
    "  monochrome            auto, on or off (auto)\n"
    "  printer               device or file of the printer port (/dev/lp0)\n"
    "\n"
    "Exit status: 0 after a run; 1 when it could not start (no terminal, a\n"
    "setting that makes no sense). See varnpas(1).\n";

}  // namespace

std::optional<std::string> command_line_answer(int argc, const char* const* argv) {
  // argv[1] may be read only once argc is known to be 2 or more; with an empty argument list it
  // would lie past the end.
  if (argc < 2 || argv[1] == nullptr) return std::nullopt;
  // The view makes the tests below compare characters; on bare pointers == would compare
  // addresses.
  const std::string_view first = argv[1];
  if (first == "--help") return std::string(kHelp);
  if (first == "--version") return std::string("varnpas ") + build_info::kVersion + "\n";
  // "-h", "--HELP" and a "--help" in second place all end here.
  return std::nullopt;
}

}  // namespace varn

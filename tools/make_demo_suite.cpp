// varnpas-demo-suite [--manual FILE] DIR: makes DIR a ready demo suite, the
// root of the drive on which varnpas then runs (scripts/run.sh starts it
// there, giving it the source tree's manual; an installed maker copies the
// installed one).
//
// Each piece of the suite is made by a function of its own, listed in
// kPieces; a new piece (the help table, the manual ...) is one more
// function and one more line there. Pieces leave what already exists alone,
// so running the tool again on a suite does no harm.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <filesystem>
#include <string>
#include <system_error>

#include "build_info.h"
#include "platform/command_line/command_options.h"
#include "platform/db/dbf_table.h"
#include "platform/db/dbt_memo.h"
#include "platform/files/installed_files.h"
#include "suite/help_table.h"
#include "suite/module_file.h"

namespace {

namespace fs = std::filesystem;

// The module directories at their default places ("\VARNPOS\" is
// DIR/VARNPOS), so that installing passwords works out of the box. The
// password tables themselves are left to varnpas: installing them is the
// demonstration.
void make_module_directories(const fs::path& root, const fs::path& /*manual*/) {
  for (const varn::SuiteModuleEntry& m : varn::suite_modules()) {
    std::string dir = m.default_directory;
    // "\VARNPOS\" -> "VARNPOS"
    while (!dir.empty() && dir.front() == '\\') dir.erase(dir.begin());
    while (!dir.empty() && dir.back() == '\\') dir.pop_back();
    fs::create_directories(root / dir);
  }
}

// The manual the suite gets: --manual's, or the one installed with the
// program (share/varnpas beside its bin/).
fs::path installed_manual() { return varn::installed_data_directory() / "VARNPAS.DOC"; }

// The suite's shared help table in \VARN\, empty (the help adds a record
// for each place at which F1 is first pressed), and the manual beside the
// program, which the help opens with F1 in a note. An existing help table,
// with its notes, is left alone; the manual is brought up to date.
void make_help_table_and_manual(const fs::path& root, const fs::path& manual) {
  const fs::path home = root / "VARN";
  fs::create_directories(home);
  if (!fs::exists(home / "VARNHELP.DBF")) {
    // The memo file first: the table never exists without it.
    varn::Status made = varn::db::DbtMemo::create(home / "VARNHELP.DBT");
    if (made) {
      const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
      std::tm local{};
      localtime_r(&now, &local);
      made = varn::db::DbfTable::create(
          home / "VARNHELP.DBF", varn::help_table_structure(),
          varn::Date::from_ymd(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday));
    }
    if (!made) throw std::runtime_error(made.message());
  }
  fs::copy_file(manual, root / "VARNPAS.DOC", fs::copy_options::overwrite_existing);
}

struct Piece {
  const char* what;
  void (*make)(const fs::path& root, const fs::path& manual);
};

constexpr Piece kPieces[] = {
    {"module directories", make_module_directories},
    {"help table and manual", make_help_table_and_manual},
};

constexpr const char* kProgram = "varnpas-demo-suite";

constexpr varn::CommandOption kOptions[] = {
    {"manual", true, 0},
    {"help", false, 'h'},
    {"version", false, 'V'},
};
enum OptionIndex : size_t { kManual, kHelp, kVersion };

std::string help_text() {
  return std::string("Usage: ") + kProgram + " [--manual FILE] DIR\n" +
         "Makes DIR a demo suite for varnpas: the directories of the suite's 22 modules\n"
         "(without password tables: installing them is the demonstration), the empty\n"
         "help table in DIR/VARN and the manual VARNPAS.DOC. What is there already is\n"
         "left alone; the manual is brought up to date. Then start varnpas in DIR.\n"
         "\n"
         "  --manual FILE   the manual to copy (default: the installed one,\n"
         "                  " + installed_manual().string() + ")\n"
         "  --help          print this text\n"
         "  --version       print the version\n"
         "\n"
         "Exit status: 0 the suite is made; 1 it could not be made; 2 bad usage.\n"
         "See varnpas-demo-suite(1).\n";
}

}  // namespace

int main(int argc, char** argv) {
  const varn::ParsedCommandLine command = varn::parse_command_options(argc, argv, kOptions);
  std::string error = command.error;
  fs::path manual = installed_manual();
  bool help = false, version = false;
  for (const varn::GivenOption& o : command.options) {
    if (o.index == kManual) manual = o.argument;
    help = help || o.index == kHelp;
    version = version || o.index == kVersion;
  }
  if (error.empty() && help) {
    std::fputs(help_text().c_str(), stdout);
    return 0;
  }
  if (error.empty() && version) {
    std::printf("%s %s\n", kProgram, varn::build_info::kVersion);
    return 0;
  }
  if (error.empty() && command.operands.empty()) error = "missing operand";
  if (error.empty() && command.operands.size() > 1) error = "extra operand '" + command.operands[1] + "'";
  if (!error.empty()) {
    std::fputs(varn::usage_error_text(kProgram, error).c_str(), stderr);
    return 2;
  }
  // Nothing is made without the manual.
  std::error_code no_manual;
  if (!fs::is_regular_file(manual, no_manual)) {
    std::fprintf(stderr, "%s: no manual at %s (--manual FILE names one)\n", kProgram, manual.c_str());
    return 1;
  }
  const fs::path root = command.operands.front();
  for (const Piece& piece : kPieces) {
    try {
      fs::create_directories(root);
      piece.make(root, manual);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s: %s: %s\n", kProgram, piece.what, e.what());
      return 1;
    }
  }
  return 0;
}

// varnpas-demo-suite DIR: makes DIR a ready demo suite, the root of the
// drive on which varnpas then runs (scripts/run.sh starts it there).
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

#include "platform/db/dbf_table.h"
#include "platform/db/dbt_memo.h"
#include "shell/installed_files.h"
#include "shell/module_table.h"

namespace {

namespace fs = std::filesystem;

// The module directories at their default places ("\VARNPOS\" is
// DIR/VARNPOS), so that installing passwords works out of the box. The
// password tables themselves are left to varnpas: installing them is the
// demonstration.
void make_module_directories(const fs::path& root) {
  for (const varn::ModuleTable::Module& m : varn::ModuleTable::modules()) {
    std::string dir = m.default_directory;
    // "\VARNPOS\" -> "VARNPOS"
    while (!dir.empty() && dir.front() == '\\') dir.erase(dir.begin());
    while (!dir.empty() && dir.back() == '\\') dir.pop_back();
    fs::create_directories(root / dir);
  }
}

// The manual that ships with the program: the installed copy, or, for the
// maker in its build tree, the source tree's demo/VARNPAS.DOC. An installed
// maker never reaches into a source tree.
fs::path manual_to_copy() {
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) throw std::runtime_error("cannot find the program's own location: " + error.message());
  if (fs::equivalent(program.parent_path(), VARN_BINARY_DIR, error)) {
    return fs::path(VARN_SOURCE_DIR) / "demo" / "VARNPAS.DOC";
  }
  return varn::installed_data_directory(program) / "VARNPAS.DOC";
}

// The suite's shared help table in \VARN\, empty (the help adds a record
// for each place at which F1 is first pressed), and the manual beside the
// program, which the help opens with F1 in a note. An existing help table,
// with its notes, is left alone; the manual is brought up to date.
void make_help_table_and_manual(const fs::path& root) {
  using varn::db::FieldSpec;
  using varn::db::FieldType;
  const fs::path home = root / "VARN";
  fs::create_directories(home);
  if (!fs::exists(home / "VARNHELP.DBF")) {
    const std::vector<FieldSpec> fields = {
        {"MODULE", FieldType::character, 10, 0},  {"CALLPRG", FieldType::character, 10, 0},
        {"HELPVAR", FieldType::character, 10, 0}, {"HELP_NOTE", FieldType::memo, 10, 0},
        {"LASTDATE", FieldType::date, 8, 0},      {"LASTUSER", FieldType::character, 30, 0},
    };
    // The memo file first: the table never exists without it.
    varn::Status made = varn::db::DbtMemo::create(home / "VARNHELP.DBT");
    if (made) {
      const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
      std::tm local{};
      localtime_r(&now, &local);
      made = varn::db::DbfTable::create(
          home / "VARNHELP.DBF", fields,
          varn::Date::from_ymd(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday));
    }
    if (!made) throw std::runtime_error(made.message());
  }
  fs::copy_file(manual_to_copy(), root / "VARNPAS.DOC", fs::copy_options::overwrite_existing);
}

struct Piece {
  const char* what;
  void (*make)(const fs::path& root);
};

constexpr Piece kPieces[] = {
    {"module directories", make_module_directories},
    {"help table and manual", make_help_table_and_manual},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: varnpas-demo-suite DIR\n");
    return 2;
  }
  const fs::path root = argv[1];
  for (const Piece& piece : kPieces) {
    try {
      fs::create_directories(root);
      piece.make(root);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "varnpas-demo-suite: %s: %s\n", piece.what, e.what());
      return 1;
    }
  }
  return 0;
}

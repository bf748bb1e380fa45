#include "passwords/fopenpas.h"

#include <cerrno>
#include <optional>
#include <unistd.h>

#include "platform/files/temp_file.h"
#include "program/program.h"
#include "suite/password_scrambling.h"
#include "suite/password_table.h"

namespace varn {

namespace {

constexpr std::chrono::seconds kExclusiveWait{30};
// The temporaries' names: "VS" and "VP", six random characters, ".$$T".
constexpr std::string_view kStructurePrefix = "VS";
constexpr std::string_view kBuildingPrefix = "VP";

// Tells the user that another station holds the table exclusively.
void exclusive_use_message(Program& program) {
  Platform& p = program.platform;
  p.screen.console_out("\r\nPassword file being used exclusively...");
  p.tone.tone(3432, 2);
  p.tone.tone(2432, 3);
  p.tone.tone(4132, 2);
  p.tone.tone(52, 2);
  p.keyboard.inkey(kExclusiveWait);
}

// A temporary in directory (a host directory) that no other station (nor a
// user of the shared directory) can take or plant: a random name created
// anew, locked by this station until it is put in place or removed. A
// failure is the create error of what it is made for (dos_name); answered
// false, there is none.
std::optional<TempFile> make_temporary(Platform& p, const std::filesystem::path& directory,
                                       std::string_view prefix, const std::string& dos_name) {
  for (;;) {
    auto made = TempFile::create(directory, prefix, ".$$T");
    if (made) return std::move(made.value());
    const RuntimeError e = RuntimeError::create_error("CREATE", p.paths.full_name(dos_name),
                                                      made.status().os_error());
    if (!p.errors.raise(e).retries()) return std::nullopt;
  }
}

// One of the first records, written whole in its append, its fields in the
// order they are assigned.
void append_first_record(Program& program, const std::string& name, const std::string& password,
                         const std::string& comment, const std::string& program_name,
                         const std::string& exclude) {
  const LocalTime now = program.platform.clock.local();
  program.platform.tables.append_record({{"NAME", name},
                                         {"PASSWORD", IN_CRYPT(password)},
                                         {"DATE", now.date},
                                         {"LASTDATE", now.date},
                                         {"LASTTIME", now.text()},
                                         {"COMMENT", comment},
                                         {"PROGRAM", program_name},
                                         {"EXCLUDE", exclude}});
}

void create_table(Program& program, const std::string& directory, const std::string& table) {
  Platform& p = program.platform;
  db::WorkAreas& tables = p.tables;

  p.screen.clear({24, 0, 24, Screen::kCols - 1});
  p.screen.say(24, 0, "Password file not found...  Creating it...");
  p.tone.tone(52, 2);

  // The structure table: a temporary of this station's own in the current
  // directory (where stations killed at work may have left theirs, which
  // never stand in the way).
  const std::filesystem::path root = p.paths.drive_root();
  p.leftovers.sweep_once(root);
  std::optional<TempFile> structure, building;
  // However this is left (a run-time error's break among the ways), work
  // area 1 lets go of the temporaries before they are removed: an SMB share
  // refuses to remove a file that is open.
  struct ClosedFirst {
    db::WorkAreas& tables;
    ~ClosedFirst() {
      tables.select(1);
      tables.close();
    }
  } closed_first{tables};
  tables.select(1);
  structure = make_temporary(p, root, kStructurePrefix, std::string(kPasswordStructureName));
  if (!structure) return;
  const std::string structure_name = structure->path().filename().string();
  if (!tables.create_structure_table(*structure, structure_name)) return;
  for (const PasswordField& f : kPasswordFields) {
    tables.append_record({{"FIELD_NAME", std::string(f.name)},
                          {"FIELD_TYPE", std::string(1, f.type)},
                          {"FIELD_LEN", static_cast<double>(f.length)}});
  }
  tables.close();

  // The table is made under another name, so a directory it cannot be made
  // in is reported under the table's own name, as its creation would be.
  const std::filesystem::path module_directory = p.paths.host_directory(table);
  while (access(module_directory.c_str(), W_OK | X_OK) != 0) {
    const int error = errno;
    const RuntimeError e = RuntimeError::open_error("CREATE", p.paths.full_name(table), error);
    if (!p.errors.raise(e).retries()) return;
  }
  building = make_temporary(p, module_directory, kBuildingPrefix, table);
  if (!building) return;
  const std::string building_name = directory + building->path().filename().string();
  const bool made = tables.create_from(*building, building_name, structure_name);
  structure.reset();  // removed as soon as the table exists (or cannot be made)
  if (!made) return;

  const std::string program_name = program_of_directory(directory);
  const Settings& s = p.settings;
  append_first_record(program, std::string(kMasterName), s.master_password, "INITIAL STARTUP",
                      program_name, "");
  append_first_record(program, s.sample_user, s.sample_password_1, "DEMO USE OF EXCLUDE",
                      program_name, "6,7");
  append_first_record(program, s.sample_user, s.sample_password_2, "DEMO USE OF EXCLUDE",
                      program_name, "6,7");
  // On the disk before the name is given: a crash after the rename never
  // leaves a table without its master record.
  tables.commit();
  tables.close();

  for (;;) {
    const Status s = building->install_new(p.paths.host(table));
    // EEXIST: another station made the table meanwhile, and theirs stands;
    // this one is removed with its TempFile.
    if (s || s.os_error() == EEXIST) return;
    const RuntimeError e =
        RuntimeError::create_error("CREATE", p.paths.full_name(table), s.os_error());
    if (!p.errors.raise(e).retries()) return;
  }
}

}  // namespace

std::string program_of_directory(const std::string& directory) {
  std::string name;
  for (char c : directory)
    if (c != '\\') name += c;
  if (name.size() > kProgramWidth) name.resize(kProgramWidth);
  return name;
}

bool FOPENPAS(Program& program, const std::string& directory) {
  Routine routine(program.platform.routines, "FOPENPAS");
  db::WorkAreas& tables = program.platform.tables;
  const std::string table = directory + std::string(kPasswordTableName);
  // What stations killed at work left here goes first, the first time this
  // run works here (never what a live station is at work on).
  program.platform.leftovers.sweep_once(program.platform.paths.host_directory(table));

  if (program.platform.paths.exists(table)) {
    tables.select(1);
    tables.use(table, /*exclusive=*/false);
    if (tables.neterr()) {
      exclusive_use_message(program);
      return false;
    }
  } else {
    create_table(program, directory, table);
  }

  // Another station may have taken the table for itself since it was made
  // or first opened: the open is tested like the first one.
  tables.select(1);
  tables.use(table, /*exclusive=*/false);
  if (tables.neterr() || !tables.used()) {
    if (tables.neterr()) exclusive_use_message(program);
    return false;
  }
  return true;
}

}  // namespace varn

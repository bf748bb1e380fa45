#include "passwords/fopenpas.h"

#include <cerrno>
#include <unistd.h>

#include "platform/files/temp_file.h"
#include "program/program.h"
#include "suite/password_scrambling.h"
#include "suite/password_table.h"

namespace varn {

namespace {

constexpr std::chrono::seconds kExclusiveWait{30};
// Between two looks at another station's structure table.
constexpr std::chrono::milliseconds kStructureTablePause{10};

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

// A name for the table under construction, in the module directory, that
// no other station (nor a user of the shared directory) can take or plant:
// a random name created anew. The caller goes on with it by name.
Result<std::string> building_name(const std::string& directory, const std::filesystem::path& host_directory) {
  auto made = TempFile::create(host_directory, "VP", ".$$T");
  if (!made) return made.status();
  return directory + made->release().filename().string();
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

  tables.select(1);
  while (tables.create_structure_table(kPasswordStructureName) ==
         db::WorkAreas::Creation::name_taken) {
    // Another station is making its table through the structure table:
    // wait until it is done with it, or take the place of one whose maker
    // was killed.
    if (TempFile::is_stale(p.paths.host(kPasswordStructureName))) {
      p.paths.erase(kPasswordStructureName);
    } else {
      p.clock.sleep_for(kStructureTablePause);
    }
  }
  for (const PasswordField& f : kPasswordFields) {
    tables.append_record({{"FIELD_NAME", std::string(f.name)},
                          {"FIELD_TYPE", std::string(1, f.type)},
                          {"FIELD_LEN", static_cast<double>(f.length)}});
  }
  tables.close();

  // The table is made under another name, so a directory it cannot be made
  // in is reported under the table's own name, as its creation would be.
  while (access(p.paths.host_directory(table).c_str(), W_OK | X_OK) != 0) {
    const int error = errno;
    const RuntimeError e = RuntimeError::open_error("CREATE", p.paths.full_name(table), error);
    if (!answered_true(p.errors.raise(e))) return;
  }
  Result<std::string> building = building_name(directory, p.paths.host_directory(table));
  for (; !building; building = building_name(directory, p.paths.host_directory(table))) {
    const int error = building.status().os_error();
    const RuntimeError e = RuntimeError::create_error("CREATE", p.paths.full_name(table), error);
    if (!answered_true(p.errors.raise(e))) return;
  }
  tables.create_from(*building, kPasswordStructureName);
  p.paths.erase(kPasswordStructureName);

  tables.use(*building, /*exclusive=*/true);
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
    if (p.paths.rename(*building, table, /*replace=*/false)) return;
    const int error = errno;
    if (error == EEXIST) {
      // Another station made the table meanwhile: theirs stands.
      p.paths.erase(*building);
      return;
    }
    const RuntimeError e = RuntimeError::create_error("CREATE", p.paths.full_name(table), error);
    if (!answered_true(p.errors.raise(e))) {
      p.paths.erase(*building);
      return;
    }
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

#include "passwords/password_table_open.h"

#include <cerrno>
#include <optional>
#include <unistd.h>

#include "platform/platform.h"
#include "suite/password_scrambling.h"
#include "suite/password_table.h"

namespace varn {

namespace {

constexpr std::chrono::seconds kExclusiveWait{30};

// Tells the user that another station holds the table exclusively.
void exclusive_use_message(Platform& p) {
  p.screen.console_out("\r\nPassword file being used exclusively...");
  p.tone.tone(3432, 2);
  p.tone.tone(2432, 3);
  p.tone.tone(4132, 2);
  p.tone.tone(52, 2);
  p.keyboard.inkey(kExclusiveWait);
}

// One of the first records, its fields in the order they are assigned.
db::FieldValues first_record(Platform& platform, const std::string& name,
                             const std::string& password, const std::string& comment,
                             const std::string& program_name, const std::string& exclude) {
  const LocalTime now = platform.clock.local();
  return {{"NAME", name},
          {"PASSWORD", scramble_password(password)},
          {"DATE", now.date},
          {"LASTDATE", now.date},
          {"LASTTIME", now.text()},
          {"COMMENT", comment},
          {"PROGRAM", program_name},
          {"EXCLUDE", exclude}};
}

// The new table's structure: one entry per field, in the table's order, as
// a structure table holds them (name, type, length; no decimals).
std::vector<db::FieldSpec> password_structure() {
  std::vector<db::FieldSpec> fields;
  for (const PasswordField& f : kPasswordFields)
    fields.push_back({std::string(f.name), static_cast<db::FieldType>(f.type), f.length, 0});
  return fields;
}

// Makes the table with its three first records as one new file, whole
// before it has its name: a crash never leaves a table without its master
// record, and a table another station made meanwhile stands. The structure
// is handed to the creation as it is, not through a structure table on the
// disk: only this station ever read that file (its name was random, its own,
// and it was gone once the table existed), so it was a file's creation, a
// write per field, two opens and a removal per install, and one more way
// for an install to fail (a full or read-only current directory), for
// nothing anyone else could see.
void create_table(Platform& p, const std::string& directory, const std::string& table) {
  p.screen.clear({24, 0, 24, Screen::kCols - 1});
  p.screen.say(24, 0, "Password file not found...  Creating it...");
  p.tone.tone(52, 2);

  // A directory the table cannot be made in is reported under the table's
  // own name, as its creation would be.
  const std::filesystem::path module_directory = p.paths.host_directory(table);
  while (access(module_directory.c_str(), W_OK | X_OK) != 0) {
    const int error = errno;
    const RuntimeError e = RuntimeError::open_error("CREATE", p.paths.full_name(table), error);
    if (!p.errors.raise(e).retries()) return;
  }
  const std::string program_name = program_of_directory(directory);
  const Settings& s = p.settings;
  p.tables.select(1);
  p.tables.close();
  p.tables.create_holding(table, password_structure(),
                          {first_record(p, std::string(kMasterName), s.master_password,
                                        "INITIAL STARTUP", program_name, ""),
                           first_record(p, s.sample_user, s.sample_password_1,
                                        "DEMO USE OF EXCLUDE", program_name, "6,7"),
                           first_record(p, s.sample_user, s.sample_password_2,
                                        "DEMO USE OF EXCLUDE", program_name, "6,7")});
}

}  // namespace

std::string program_of_directory(const std::string& directory) {
  std::string name;
  for (char c : directory)
    if (c != '\\') name += c;
  if (name.size() > kProgramWidth) name.resize(kProgramWidth);
  return name;
}

bool open_password_table(Platform& platform, const std::string& directory) {
  Routine routine(platform.routines, "FOPENPAS");
  db::WorkAreas& tables = platform.tables;
  const std::string table = directory + std::string(kPasswordTableName);
  // What stations killed at work left here goes first, the first time this
  // run works here (never what a live station is at work on).
  platform.leftovers.sweep_once(platform.paths.host_directory(table));

  if (platform.paths.exists(table)) {
    tables.select(1);
    tables.use(table, /*exclusive=*/false);
    if (tables.neterr()) {
      exclusive_use_message(platform);
      return false;
    }
  } else {
    create_table(platform, directory, table);
  }

  // Another station may have taken the table for itself since it was made
  // or first opened: the open is tested like the first one.
  tables.select(1);
  tables.use(table, /*exclusive=*/false);
  if (tables.neterr() || !tables.used()) {
    if (tables.neterr()) exclusive_use_message(platform);
    return false;
  }
  return true;
}

}  // namespace varn

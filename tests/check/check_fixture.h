// A small suite for the checker's tests, written straight in the stored
// formats: module directories, a password table, the help table with its
// notes and index, and a way to run varnpas-check on it in this process.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "check/run_check.h"
#include "platform/db/byte_order.h"
#include "platform/db/dbf_header.h"
#include "platform/db/dbt_memo.h"
#include "platform/db/ntx_index.h"
#include "suite/help_table.h"
#include "suite/password_scrambling.h"
#include "support/command_output.h"
#include "support/dbf_bytes.h"
#include "support/password_fields.h"
#include "support/temp_dir.h"
#include "support/test_bytes.h"

namespace varn::check {

using testing::pad;
using testing::password_fields;

struct CheckRun {
  int status = -1;
  std::string out, err;
};

using testing::read_stream;

// Runs the checker with these arguments and no VARNPAS_* variables.
inline CheckRun run_checker(std::vector<std::string> args) {
  args.insert(args.begin(), "varnpas-check");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  char* environment[] = {nullptr};
  FILE* out = std::tmpfile();
  FILE* err = std::tmpfile();
  CheckRun run;
  run.status = run_check(static_cast<int>(args.size()), argv.data(), environment, out, err);
  run.out = read_stream(out);
  run.err = read_stream(err);
  return run;
}

struct PasswordRow {
  std::string name, password;
  bool stored = false;  // password is the PASSWORD field as stored, not scrambled here
};

// A table's bytes (support/dbf_bytes.h).
inline std::string table_bytes(const std::vector<db::FieldSpec>& fields, const std::vector<std::string>& rows) {
  return testing::dbf_table_bytes(fields, rows);
}

inline std::string password_table(const std::vector<PasswordRow>& rows) {
  std::vector<std::string> records;
  for (const PasswordRow& r : rows) {
    records.push_back(" " + pad(r.name, 30) +
                      pad(r.stored ? r.password : scramble_password(r.password), 7) + "20240506" +
                      "20240506" + "10:00:00" + pad("", 8) + pad("", 20) + pad("", 40));
  }
  return table_bytes(password_fields(), records);
}

// The help table's fields (suite/help_table.h).
inline std::vector<db::FieldSpec> help_fields() { return help_table_structure(); }
inline constexpr size_t kHelpRecordLength = 1 + 10 + 10 + 10 + 10 + 8 + 30;
// Where the note's block number lies in a record.
inline constexpr size_t kHelpNoteOffset = 1 + 10 + 10 + 10;

// Where the note's block number of a record lies in a help table's bytes,
// counting records from the end (1: the last record).
inline size_t help_note_at(const std::string& table, size_t from_end = 1) {
  return table.size() - 1 - from_end * kHelpRecordLength + kHelpNoteOffset;
}

// A help record's bytes: the key's three parts, no note, date or user.
inline std::string help_record(const std::string& module, const std::string& routine, const std::string& variable) {
  return " " + help_key(module, routine, variable) + pad("", 48);
}

struct HelpRow {
  std::string module, routine, variable, note;  // note empty: none
};

// A suite in a temporary directory: the directory VARN with the help table,
// VARNPOS with a password table; VARN.DAT is left to varnpas's defaults.
class CheckSuite {
 public:
  CheckSuite() {
    std::filesystem::create_directories(dir_ / "VARN");
    std::filesystem::create_directories(dir_ / "VARNPOS");
    write_passwords({{"MASTER", "VARN"}, {"DEMO USER", "DU"}});
    write_help({{"VARNPAS", "PASEDIT", "NAME", "Type the user's name."},
                {"VARNPAS", "PASEDIT", "PASSWORD", ""},
                {"VARNPOS", "SALE", "AMOUNT", std::string(700, 'x')},
                {"VARNAR", "INVOICE", "", "Short."}});
  }
  const std::filesystem::path& root() const { return dir_.path(); }
  std::filesystem::path operator/(std::string_view relative) const { return dir_ / relative; }
  std::string drive_arg() const { return "--drive=" + root().string(); }

  void write_passwords(const std::vector<PasswordRow>& rows) const {
    dir_.write("VARNPOS/VARNPAS.CFG", password_table(rows));
  }
  // The table, its notes one after another from block 1, and the index on
  // index_key (its keys the help keys of the rows), in the directory dir.
  // Each record gives the fields their values by name (MODULE, CALLPRG,
  // HELPVAR, HELP_NOTE; the others blank), padded or cut to their widths.
  void write_help(const std::vector<HelpRow>& rows, const std::vector<db::FieldSpec>& fields = help_fields(),
                  const std::string& index_key = "MODULE+CALLPRG+HELPVAR", const std::string& dir = "VARN/") const {
    std::string memo = db::DbtMemo::encode_header(1);
    std::vector<std::string> records;
    for (const HelpRow& r : rows) {
      std::string pointer(10, ' ');
      if (!r.note.empty()) {
        const uint32_t block = static_cast<uint32_t>(memo.size() / db::DbtMemo::kBlockSize);
        const std::string number = std::to_string(block);
        pointer.replace(10 - number.size(), number.size(), number);
        memo += r.note + "\x1A\x1A";
        memo.resize(memo.size() + (db::DbtMemo::kBlockSize - memo.size() % db::DbtMemo::kBlockSize) %
                                      db::DbtMemo::kBlockSize,
                    '\0');
      }
      std::string record = " ";
      for (const db::FieldSpec& f : fields) {
        const std::string value = f.name == "MODULE"      ? r.module
                                  : f.name == "CALLPRG"   ? r.routine
                                  : f.name == "HELPVAR"   ? r.variable
                                  : f.name == "HELP_NOTE" ? pointer
                                                          : "";
        record += pad(value, static_cast<size_t>(f.length)).substr(0, static_cast<size_t>(f.length));
      }
      records.push_back(record);
    }
    db::put_u32(memo.data(), static_cast<uint32_t>(memo.size() / db::DbtMemo::kBlockSize));
    dir_.write(dir + "VARNHELP.DBF", table_bytes(fields, records));
    dir_.write(dir + "VARNHELP.DBT", memo);
    size_t next = 0;
    std::filesystem::remove(dir_ / (dir + "VARNHELP.NTX"));
    auto built = db::NtxIndex::build(dir_ / (dir + "VARNHELP.NTX"), {index_key, 30, 0, false},
                                     [&](std::string& key, uint32_t& recno) {
                                       if (next == rows.size()) return false;
                                       const HelpRow& r = rows[next];
                                       key = pad(r.module, 10) + pad(r.routine, 10) + pad(r.variable, 10);
                                       recno = static_cast<uint32_t>(++next);
                                       return true;
                                     });
    if (!built) throw std::runtime_error(built.status().to_string());
  }

 private:
  testing::TempDir dir_;
};

}  // namespace varn::check

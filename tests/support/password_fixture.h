// The password tables' tests: the program on the shared stack (a temporary
// drive, a ToneLog, the FakeClock seen through a HookedClock) with the
// built-in colour table and exclusive opening off as after start-up; the
// readers of a password table's bytes, and its domain helpers.
//
// Keys are scripted a millisecond apart, so that at most one waits at a
// time, as when a user types. F10 is a snapshot key: pressed in any wait
// state it records the screen and the signed-in name at that moment.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "passwords/password_table_open.h"
#include "platform/keyboard/key_codes.h"
#include "screen_layout/colour_setup.h"
#include "suite/password_scrambling.h"
#include "support/on_temp_drive.h"
#include "support/program_stack.h"
#include "support/python_reader.h"
#include "support/snapshot.h"
#include "support/test_bytes.h"

namespace varn::testing {

// The records of a DBF file read straight from its bytes (deletion byte
// first), without the table engine.
inline std::vector<std::string> raw_records(const std::filesystem::path& file) {
  const std::string b = read_bytes(file);
  if (b.size() < 32) return {};
  const uint32_t count = get_u32(b, 4);
  const size_t header = get_u16(b, 8), length = get_u16(b, 10);
  std::vector<std::string> records;
  for (uint32_t r = 0; r < count && header + (r + 1) * length <= b.size(); ++r)
    records.push_back(b.substr(header + r * length, length));
  return records;
}

// Field offsets in a password table's record (after the deletion byte).
struct PasswordRecord {
  explicit PasswordRecord(const std::string& raw) : raw(raw) {}
  std::string name() const { return raw.substr(1, 30); }
  std::string password() const { return raw.substr(31, 7); }
  std::string date() const { return raw.substr(38, 8); }
  std::string last_date() const { return raw.substr(46, 8); }
  std::string last_time() const { return raw.substr(54, 8); }
  std::string program() const { return raw.substr(62, 8); }
  std::string exclude() const { return raw.substr(70, 20); }
  std::string comment() const { return raw.substr(90, 40); }
  bool deleted() const { return raw[0] == '*'; }
  std::string raw;
};

// The stored form of a password, as the PASSWORD field holds it.
inline std::string stored(const std::string& password) {
  return pad(scramble_password(password), 7);
}

// Bytes as lower-case hex, as the independent reader prints them.
inline std::string hex_of(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}

// Runs the independent reader (Debian's python3-dbf) on a table; returns
// what the script printed, one line per record:
//   deleted|NAME|PASSWORD as hex|DATE iso|LASTDATE iso|LASTTIME|PROGRAM|EXCLUDE|COMMENT
inline std::string read_with_python_dbf(const std::filesystem::path& table) {
  return python_reader_output("tests/passwords/read_password_table.py", table);
}

class PasswordTest : public ::testing::Test, protected OnTempDrive<ProgramStack> {
 protected:
  static constexpr const char* kPos = "\\VARNPOS\\";

  PasswordTest() {
    theme.colours = colour_table();
    platform.tables.set_exclusive(false);
    bind_snapshot_key([this](const WaitState& wait) {
      snapshots.push_back({wait, platform.screen, session.signed_in_user, platform.tables.recno()});
    });
  }

  // Makes the module directory and its new password table, open in area 1.
  void make_module(const std::string& directory = "VARNPOS") {
    std::filesystem::create_directories(drive / directory);
    ASSERT_TRUE(open_password_table(platform, "\\" + directory + "\\"));
    tones.tones.clear();
    tones.row24.clear();
  }
  std::filesystem::path pos_table() const { return drive / "VARNPOS" / "VARNPAS.CFG"; }
  // Removes the table, which a station that just ended may still have open
  // for a moment on an SMB share (its close reaches the server late).
  void remove_table() const {
    std::error_code error;
    for (int attempt = 0; attempt < 100; ++attempt) {
      if (std::filesystem::remove(pos_table(), error) || !error) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ADD_FAILURE() << pos_table() << ": " << error.message();
  }
  std::vector<PasswordRecord> pos_records() const {
    std::vector<PasswordRecord> out;
    for (const std::string& r : raw_records(pos_table())) out.emplace_back(r);
    return out;
  }

  // Writes fields of record recno under its lock, as another routine would.
  void set_fields(uint32_t recno, std::initializer_list<std::pair<const char*, Value>> values) {
    db::WorkAreas& t = platform.tables;
    t.go_to(recno);
    ASSERT_TRUE(t.rlock());
    for (const auto& [field, value] : values) t.put(field, value);
    t.unlock();
  }
  // Appends a record with a name and a password (scrambled).
  void add_user(const std::string& name, const std::string& password) {
    db::WorkAreas& t = platform.tables;
    ASSERT_TRUE(t.append_blank());
    t.put("NAME", name);
    t.put("PASSWORD", scramble_password(password));
    t.unlock();
  }

  // Types the initial master password at the prompt.
  void sign_in() { type({"VARN", key::kEnter}); }

  std::vector<ToneLog::Tone> tones_heard() const { return tones.tones; }
  std::string today_dtos() const { return clock.local().date.dtos(); }

  std::vector<Snapshot> snapshots;
  // What the browser binds to F1: a stand-in for the help, unset unless a
  // test sets it.
  Keyboard::HotKey context_help;
};

}  // namespace varn::testing

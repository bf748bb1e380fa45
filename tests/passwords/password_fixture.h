// A Platform and a Program for the password tables' tests: a HeadlessTerminal
// on a FakeClock, a recording tone sink, the built-in colour table, and a
// temporary directory as the drive, with exclusive opening off as after
// start-up.
//
// Keys are scripted a millisecond apart, so that at most one waits at a
// time, as when a user types. F10 is a snapshot key: pressed in any wait
// state it records the screen and the signed-in name at that moment.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "passwords/crypt.h"
#include "passwords/fopenpas.h"
#include "platform/clock/fake_clock.h"
#include "platform/keyboard/key_codes.h"
#include "platform/platform.h"
#include "platform/screen/screen_text.h"
#include "platform/terminal/headless_terminal.h"
#include "platform/tone/tone.h"
#include "program/program.h"
#include "screen_conventions/colorset.h"
#include "support/headless_session.h"
#include "support/python_reader.h"
#include "support/temp_dir.h"
#include "support/test_bytes.h"

namespace varn::testing {

// The records of a DBF file read straight from its bytes (deletion byte
// first), without the table engine.
inline std::vector<std::string> raw_records(const std::filesystem::path& file) {
  const std::string b = read_bytes(file);
  if (b.size() < 32) return {};
  auto u16 = [&](size_t at) { return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8; };
  const uint32_t count = static_cast<uint8_t>(b[4]) | static_cast<uint8_t>(b[5]) << 8 |
                         static_cast<uint8_t>(b[6]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(b[7])) << 24;
  const size_t header = u16(8), length = u16(10);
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
inline std::string stored(const std::string& password) { return pad(IN_CRYPT(password), 7); }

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

// The tone sink of the tests: every tone, and what row 24 showed when it
// sounded.
class ToneLog final : public ToneSink {
 public:
  using Tone = RecordingToneSink::Tone;
  void tone(int hz, double ticks) override {
    tones.push_back({hz, ticks});
    if (screen) row24.push_back(row_text(*screen, 24));
    if (on_tone) on_tone(hz);
  }
  std::vector<Tone> tones;
  std::vector<std::string> row24;
  const Screen* screen = nullptr;
  // Runs at each tone: the moment another station may act.
  std::function<void(int hz)> on_tone;
};

// The platform's clock: the test's FakeClock, with a hook that sees every
// sleep (a lock retry's pause among them).
class HookedClock final : public Clock {
 public:
  explicit HookedClock(FakeClock& clock) : clock_(clock) {}
  TimePoint now() const override { return clock_.now(); }
  LocalTime local() const override { return clock_.local(); }
  void sleep_until(TimePoint when) override {
    if (on_sleep) on_sleep(when - clock_.now());
    clock_.sleep_until(when);
  }
  std::function<void(Duration)> on_sleep;

 private:
  FakeClock& clock_;
};

struct Snapshot {
  WaitState wait;
  Screen screen;
  std::string signed_in_user;
  uint32_t recno = 0;
};

class PasswordTest : public ::testing::Test {
 protected:
  static constexpr int kSnapshotKey = key::kF10;
  static constexpr const char* kPos = "\\VARNPOS\\";

  PasswordTest()
      : term(clock), station_clock(clock), platform(term, station_clock, tones, settings_on(drive)),
        program(platform) {
    tones.screen = &platform.screen;
    program.colours = colour_table();
    platform.tables.set_exclusive(false);
    platform.keyboard.bind(kSnapshotKey, [this](const WaitState& wait) {
      snapshots.push_back({wait, platform.screen, program.signed_in_user, platform.tables.recno()});
    });
  }

  // Scripts keys after those already scripted, one a millisecond.
  void type(std::initializer_list<Keys> items) { script_.type(items); }

  // Makes the module directory and its new password table, open in area 1.
  void make_module(const std::string& directory = "VARNPOS") {
    std::filesystem::create_directories(drive / directory);
    ASSERT_TRUE(FOPENPAS(program, "\\" + directory + "\\"));
    tones.tones.clear();
    tones.row24.clear();
  }
  std::filesystem::path pos_table() const { return drive / "VARNPOS" / "VARNPAS.CFG"; }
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
    t.put("PASSWORD", IN_CRYPT(password));
    t.unlock();
  }

  std::string text(int row, int col0, int col1) const { return row_text(platform.screen, row, col0, col1); }
  static std::string text(const Screen& s, int row, int col0, int col1) { return row_text(s, row, col0, col1); }
  static std::string hex(Attribute attr, int cells) { return attr_cells(attr, cells); }
  // Lets the script's later keys come d after the last one.
  void pause(Clock::Duration d) { script_.pause(d); }
  // Types the initial master password at the prompt.
  void sign_in() { type({"VARN", key::kEnter}); }

  std::vector<RecordingToneSink::Tone> tones_heard() const { return tones.tones; }
  std::string today_dtos() const { return clock.local().date.dtos(); }

  FakeClock clock;
  HeadlessTerminal term;
  HookedClock station_clock;
  ToneLog tones;
  TempDir drive;
  Platform platform;
  Program program;
  std::vector<Snapshot> snapshots;

 private:
  KeyScript script_{term, clock, std::chrono::milliseconds(1)};
};

}  // namespace varn::testing

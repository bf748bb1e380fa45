// The pieces every headless session of the program shares in the tests: a
// temporary drive's settings, scripted keys typed as a user types them, and
// an attribute written out as the screen's hex.
//
//   KeyScript script(term, clock, 1ms);
//   script.type({"VARN", key::kEnter});   // one key a millisecond from now
#pragma once

#include <chrono>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/screen/screen.h"
#include "platform/settings/settings.h"
#include "platform/terminal/headless_terminal.h"
#include "support/temp_dir.h"

namespace varn::testing {

// Settings with the drive on a directory, the rest as shipped.
inline Settings settings_on(const std::filesystem::path& drive) {
  Settings settings;
  settings.drive = drive;
  return settings;
}
inline Settings settings_on(const TempDir& drive) { return settings_on(drive.path()); }

// One item of a key script: a text (one key per byte) or a key code.
struct Keys {
  Keys(const char* text) {  // NOLINT(google-explicit-constructor)
    for (const char* p = text; *p; ++p) codes.push_back(static_cast<unsigned char>(*p));
  }
  Keys(int code) : codes{code} {}  // NOLINT(google-explicit-constructor)
  std::vector<int> codes;
};

// Keys scripted on a HeadlessTerminal a fixed gap apart, each after those
// already scripted and never before the clock's present, so that at most one
// waits at a time as when a user types.
// Pre: term and clock outlive the script.
class KeyScript {
 public:
  // The first key comes at first (or a gap after the present, if later).
  KeyScript(HeadlessTerminal& term, const Clock& clock, Clock::Duration gap, Clock::TimePoint first = {})
      : term_(term), clock_(clock), gap_(gap), last_(first - gap) {}

  void type(std::initializer_list<Keys> items) {
    catch_up();
    for (const Keys& item : items)
      for (int code : item.codes) term_.at(last_ += gap_, code);
  }
  // Lets the later keys come d after the last one.
  void pause(Clock::Duration d) {
    catch_up();
    last_ += d;
  }

 private:
  void catch_up() {
    if (last_ < clock_.now()) last_ = clock_.now();
  }

  HeadlessTerminal& term_;
  const Clock& clock_;
  Clock::Duration gap_;
  Clock::TimePoint last_;
};

// An attribute repeated over cells, as attr_hex writes a row.
inline std::string attr_cells(Attribute attr, int cells) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (int i = 0; i < cells; ++i) {
    out += kDigits[attr >> 4];
    out += kDigits[attr & 15];
  }
  return out;
}

}  // namespace varn::testing

#include "mouse/mouse_adapter.h"

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>
#include <vector>

#include "platform/clock/fake_clock.h"
#include "platform/tone/tone.h"
#include "shell/program.h"

namespace varn {
namespace {

using Kind = MouseReport::Kind;

// A terminal whose input is a list of reports, and which records the
// switching of mouse reporting.
class MouseTerminal final : public Terminal {
 public:
  explicit MouseTerminal(FakeClock& clock) : clock_(clock) {}
  void present(const Screen&) override {}
  std::optional<InputEvent> poll(Clock::TimePoint deadline) override {
    if (!input.empty()) {
      InputEvent e = input.front();
      input.pop_front();
      return e;
    }
    if (deadline == Clock::TimePoint::max()) throw std::logic_error("waiting for input the test lacks");
    clock_.sleep_until(deadline);
    return std::nullopt;
  }
  bool colour_display() const override { return true; }
  bool mouse_available() const override { return has_mouse; }
  void set_mouse_reporting(bool on) override { reporting.push_back(on); }
  void bell() override {}

  bool has_mouse = true;
  std::vector<bool> reporting;
  std::deque<InputEvent> input;

 private:
  FakeClock& clock_;
};

class MouseSwitchTest : public ::testing::Test {
 protected:
  Settings settings_with_mouse(bool on) {
    Settings s;
    s.mouse = on;
    return s;
  }
  // Reports go in, the keys they made come out.
  std::vector<int> keys_from(std::vector<MouseReport> reports) {
    for (auto& r : reports) term.input.push_back(r);
    std::vector<int> keys;
    for (int k; (k = platform.keyboard.inkey()) != 0;) keys.push_back(k);
    return keys;
  }
  std::vector<MouseReport> moves_right(int n, int from = 0) {
    std::vector<MouseReport> r;
    for (int i = 0; i < n; ++i) r.push_back({Kind::move, from + i, 3});
    return r;
  }

  FakeClock clock;
  MouseTerminal term{clock};
  RecordingToneSink tones;
  Platform platform{term, clock, tones, settings_with_mouse(true)};
  Program program{platform};
};

TEST_F(MouseSwitchTest, OnInstallsTheRoutineAndOffRemovesIt) {
  EXPECT_TRUE(M_SET_ON(program));
  EXPECT_EQ(term.reporting, std::vector<bool>{true});
  EXPECT_EQ(keys_from({{Kind::left_press, 4, 4}, {Kind::middle_press, 4, 4}}),
            (std::vector<int>{key::kEnter, key::kF1}));
  EXPECT_TRUE(M_SET_ON(program)) << "switching on again while on";
  EXPECT_TRUE(M_SET_OFF(program));
  EXPECT_EQ(term.reporting, (std::vector<bool>{true, true, false}));
  EXPECT_EQ(keys_from({{Kind::right_press, 4, 4}}), std::vector<int>{});
}

TEST_F(MouseSwitchTest, CountdownsAreKeptAcrossOffAndOn) {
  ASSERT_TRUE(M_SET_ON(program));
  EXPECT_EQ(keys_from(moves_right(10)), std::vector<int>{}) << "nine movement events";
  M_SET_OFF(program);
  ASSERT_TRUE(M_SET_ON(program));
  // After the reset the first report sets the start; the next is the tenth move.
  EXPECT_EQ(keys_from(moves_right(2, 40)), std::vector<int>{key::kRight});
}

TEST_F(MouseSwitchTest, WithoutAMouseOnIsFalseAndInstallsNothing) {
  term.has_mouse = false;
  EXPECT_FALSE(M_SET_ON(program));
  EXPECT_EQ(keys_from({{Kind::left_press, 0, 0}}), std::vector<int>{});
  EXPECT_TRUE(M_SET_OFF(program));
  EXPECT_EQ(term.reporting, std::vector<bool>{});
}

TEST(MouseSwitch, TheSettingMouseOffLeavesTheMouseAlone) {
  FakeClock clock;
  MouseTerminal term{clock};
  RecordingToneSink tones;
  Settings settings;
  settings.mouse = false;
  Platform platform{term, clock, tones, settings};
  Program program{platform};
  EXPECT_FALSE(M_SET_ON(program));
  EXPECT_TRUE(M_SET_OFF(program));
  EXPECT_EQ(term.reporting, std::vector<bool>{});
  term.input.push_back(MouseReport{Kind::left_press, 0, 0});
  EXPECT_EQ(platform.keyboard.inkey(), 0);
}

}  // namespace
}  // namespace varn

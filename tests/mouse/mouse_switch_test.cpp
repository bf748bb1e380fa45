#include "mouse/mouse_adapter.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/on_temp_drive.h"
#include "support/platform_stack.h"

namespace varn {
namespace {

using Kind = MouseReport::Kind;

struct MouseSession : testing::OnTempDrive<testing::PlatformStack> {
  explicit MouseSession(bool mouse_setting = true)
      : OnTempDrive({.settings = [mouse_setting](Settings& s) { s.mouse = mouse_setting; }}) {}
  MouseState mouse;
  // Reports go in, the keys they made come out.
  std::vector<int> keys_from(const std::vector<MouseReport>& reports) {
    for (const auto& r : reports) term.mouse(r);
    std::vector<int> keys;
    for (int k; (k = platform.keyboard.inkey()) != 0;) keys.push_back(k);
    return keys;
  }
  static std::vector<MouseReport> moves_right(int n, int from = 0) {
    std::vector<MouseReport> r;
    for (int i = 0; i < n; ++i) r.push_back({Kind::move, from + i, 3});
    return r;
  }
};

TEST(MouseSwitch, OnInstallsTheRoutineAndOffRemovesIt) {
  MouseSession s;
  EXPECT_TRUE(switch_mouse_on(s.platform, s.mouse));
  EXPECT_TRUE(s.term.mouse_reporting());
  EXPECT_EQ(s.keys_from({{Kind::left_press, 4, 4}, {Kind::release, 4, 4}, {Kind::right_press, 4, 4},
                         {Kind::middle_press, 4, 4}}),
            (std::vector<int>{key::kEnter, key::kEscape, key::kF1}));
  EXPECT_TRUE(switch_mouse_on(s.platform, s.mouse)) << "switching on again while on";
  switch_mouse_off(s.platform, s.mouse);
  EXPECT_EQ(s.term.mouse_switches(), (std::vector<bool>{true, true, false}));
  EXPECT_EQ(s.keys_from({{Kind::left_press, 4, 4}}), std::vector<int>{});
}

TEST(MouseSwitch, CountdownsAreKeptAcrossOffAndOn) {
  MouseSession s;
  ASSERT_TRUE(switch_mouse_on(s.platform, s.mouse));
  EXPECT_EQ(s.keys_from(MouseSession::moves_right(10)), std::vector<int>{}) << "nine movement events";
  switch_mouse_off(s.platform, s.mouse);
  ASSERT_TRUE(switch_mouse_on(s.platform, s.mouse));
  // After the reset the first report sets the start; the next is the tenth move.
  EXPECT_EQ(s.keys_from(MouseSession::moves_right(2, 40)), std::vector<int>{key::kRight});
}

TEST(MouseSwitch, TypedKeysAndMouseKeysShareTheRing) {
  MouseSession s;
  ASSERT_TRUE(switch_mouse_on(s.platform, s.mouse));
  s.term.type("ab");
  s.term.mouse({Kind::left_press, 0, 0});
  s.term.type('c');
  std::vector<int> keys;
  for (int k; (k = s.platform.keyboard.inkey()) != 0;) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<int>{'a', 'b', key::kEnter, 'c'}));
}

TEST(MouseSwitch, WithoutAMouseOrWithTheSettingOffNothingIsInstalled) {
  for (bool setting : {true, false}) {
    SCOPED_TRACE(setting ? "no mouse on the terminal" : "setting mouse off");
    MouseSession s(setting);
    if (setting) s.term.set_mouse_available(false);
    EXPECT_FALSE(switch_mouse_on(s.platform, s.mouse));
    EXPECT_EQ(s.keys_from({{Kind::left_press, 0, 0}}), std::vector<int>{});
    switch_mouse_off(s.platform, s.mouse);
    EXPECT_EQ(s.term.mouse_switches(), std::vector<bool>{});
  }
}

}  // namespace
}  // namespace varn

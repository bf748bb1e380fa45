// WidgetStack: what a widget runs on and nothing more: a FakeClock, a
// HeadlessTerminal on it with scripted input, the screen, the display that
// presents it, and the keyboard, which presents the screen before it waits
// for a key. No platform, no settings, no drive: the widgets take the
// screen and the keyboard alone.
//
//   WidgetStack stack;
//   stack.type({"ab", key::kEnter});
//   achoice(stack.screen, stack.keyboard, box);
#pragma once

#include <chrono>
#include <initializer_list>
#include <string>
#include <utility>

#include "platform/clock/fake_clock.h"
#include "platform/keyboard/key_codes.h"
#include "platform/keyboard/keyboard.h"
#include "platform/screen/screen.h"
#include "platform/terminal/display.h"
#include "platform/terminal/headless_terminal.h"
#include "support/headless_session.h"

namespace varn::testing {

class WidgetStack {
 public:
  // A hot key that a fixture binds to record what a wait state shows.
  static constexpr int kSnapshotKey = key::kF10;

  WidgetStack()
      : term(clock),
        display(screen, term, clock),
        keyboard(term, clock, [this] { display.present(); }),
        script_(term, clock, std::chrono::milliseconds(1), clock.now()) {
    screen.set_observer([this] { display.changed(); });
  }
  WidgetStack(const WidgetStack&) = delete;
  WidgetStack& operator=(const WidgetStack&) = delete;

  // Scripts keys a millisecond apart, after those already scripted.
  void type(std::initializer_list<Keys> items) { script_.type(items); }
  // Binds the snapshot key: in any wait state that reads keys with hot
  // keys, pressing it runs record.
  void bind_snapshot_key(Keyboard::HotKey record) {
    keyboard.bind(kSnapshotKey, std::move(record));
  }
  static std::string hex(Attribute attr, int cells) { return attr_cells(attr, cells); }

  FakeClock clock;
  HeadlessTerminal term;
  Screen screen;
  Display display;
  Keyboard keyboard;

 private:
  KeyScript script_;
};

}  // namespace varn::testing

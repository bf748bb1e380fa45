/*
 * Drives Keyboard against scripted input and a fake clock, so waits of hours finish at once and
 * their length can be checked exactly. Keyboard polls the input with a deadline; keys it receives
 * pass through the ring as words and come out as codes, while mouse reports go to a sink that may
 * insert keys itself. The tests cover the limits of waiting, type-ahead, pasted line ends and
 * hangups. They also show how read_key differs from inkey: it runs bound hot keys with the
 * innermost WaitScope's state and keeps waiting for a key to return.
 */
#include "platform/keyboard/keyboard.h"

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>
#include <utility>

#include "platform/clock/fake_clock.h"

namespace varn {
namespace {

using namespace std::chrono_literals;

// Input scripted at set moments of a FakeClock, in place of the terminal.
// Waiting without limit on an empty script is a test that forgot a key: it
// throws instead of hanging.
class ScriptedInput final : public InputSource {
 public:
  explicit ScriptedInput(FakeClock& clock) : clock_(clock) {}

  void at(Clock::Duration from_start, InputEvent event) {
    // poll looks only at the front of the script, so events must be added in order of time.
    script_.emplace_back(start_ + from_start, event);
  }
  void key_at(Clock::Duration from_start, int code) { at(from_start, KeyInput{code}); }

  std::optional<InputEvent> poll(Clock::TimePoint deadline) override {
    ++polls;
    // An event due exactly at the deadline still counts, which lets a zero timeout receive keys
    // that are ready now.
    if (!script_.empty() && script_.front().first <= deadline) {
      clock_.sleep_until(script_.front().first);
      InputEvent event = script_.front().second;
      script_.pop_front();
      // Raised together with the event, so the caller meets the hangup only after this poll has
      // returned.
      if (hangup_after_next) hangup = true;
      return event;
    }
    if (deadline == Clock::TimePoint::max()) throw std::logic_error("waiting for a key the script lacks");
    clock_.sleep_until(deadline);
    return std::nullopt;
  }
  bool hangup_requested() const override { return hangup; }

  int polls = 0;
  bool hangup = false;
  bool hangup_after_next = false;

 private:
  FakeClock& clock_;
  // Initialised from clock_, which must therefore stay declared above it; script times count from
  // this object's construction, not from the clock's origin.
  Clock::TimePoint start_ = clock_.now();
  std::deque<std::pair<Clock::TimePoint, InputEvent>> script_;
};

class KeyboardTest : public ::testing::Test {
 protected:
  FakeClock clock;
  ScriptedInput term{clock};
  int presents = 0;
  // The members above must be declared first: the keyboard is built from term and clock, and its
  // callback counts into presents.
  Keyboard keyboard{term, clock, [this] { ++presents; }};
  Clock::TimePoint t0 = clock.now();
};

TEST_F(KeyboardTest, TimedWaitsEndAtTheTimeoutOrAtTheKey) {
  EXPECT_EQ(keyboard.inkey(5s), 0);
  EXPECT_EQ(clock.now() - t0, 5s);

  term.key_at(12s, key::kEnter);  // typed 7 s after the first wait ended
  EXPECT_EQ(keyboard.inkey(10s), key::kEnter);
  EXPECT_EQ(clock.now() - t0, 12s);
  EXPECT_EQ(keyboard.last_key(), key::kEnter);
  EXPECT_EQ(keyboard.inkey(0s), 0) << "the key was consumed";
  EXPECT_EQ(keyboard.last_key(), 0);
}

TEST_F(KeyboardTest, ZeroTimeoutTakesOnlyWhatIsReady) {
  term.key_at(0s, 'a');
  term.key_at(1s, 'b');
  EXPECT_EQ(keyboard.inkey(0s), 'a');
  EXPECT_EQ(keyboard.inkey(0s), 0);
  EXPECT_EQ(clock.now(), t0) << "a zero timeout never waits";
  EXPECT_EQ(presents, 0);
  EXPECT_EQ(keyboard.inkey(std::nullopt), 'b');
  EXPECT_EQ(clock.now() - t0, 1s);
}

TEST_F(KeyboardTest, UnlimitedWaitPresentsTheScreenFirst) {
  term.key_at(3h, key::kEscape);
  EXPECT_EQ(keyboard.inkey(std::nullopt), key::kEscape);
  EXPECT_EQ(clock.now() - t0, 3h);
  EXPECT_EQ(presents, 1);
}

TEST_F(KeyboardTest, QueuedKeysComeBeforeTypedOnesAndReplaceTheTypeAhead) {
  term.key_at(0s, 'x');  // typed ahead
  term.key_at(0s, 'y');
  term.key_at(2s, 'z');  // typed later
  EXPECT_EQ(keyboard.next_key(), 'x');
  keyboard.queue({key::kDown});
  keyboard.queue({key::kLeft, key::kRight});  // replaces the Down
  EXPECT_EQ(keyboard.next_key(), key::kLeft);
  EXPECT_EQ(keyboard.inkey(0s), key::kLeft);
  EXPECT_EQ(keyboard.inkey(0s), key::kRight);
  EXPECT_EQ(keyboard.inkey(0s), 0) << "x and y were discarded";
  // z was not yet typed when queue ran, so it survives and arrives at 2 s.
  EXPECT_EQ(keyboard.inkey(5s), 'z');
}

TEST_F(KeyboardTest, DiscardTypeaheadDropsQueuedAndTypedKeys) {
  term.key_at(0s, 'x');
  keyboard.pump();
  term.key_at(0s, 'y');  // still in the terminal
  keyboard.queue({'q'});
  term.key_at(0s, 'w');
  // x had been pumped and w has yet to be polled, so emptying the ring alone would let w through.
  keyboard.discard_typeahead();
  EXPECT_EQ(keyboard.inkey(0s), 0);
}

TEST_F(KeyboardTest, KeysBeyondTheRingWaitInTheTerminalAndAreNeverLost) {
  // A 40-key paste: 15 fit the ring, the rest wait and follow in order.
  for (int i = 0; i < 40; ++i) term.key_at(0s, 'A' + i);
  keyboard.pump();
  EXPECT_EQ(keyboard.ring().size(), 15);
  // Twenty exceeds the ring's 15, so the ring has to be refilled from the terminal along the way,
  // without a gap in the order.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(keyboard.inkey(0s), 'A' + i);
  EXPECT_EQ(keyboard.next_key(), 'A' + 20);
  for (int i = 20; i < 40; ++i) EXPECT_EQ(keyboard.read_key(), 'A' + i);
  EXPECT_EQ(keyboard.inkey(0s), 0);

  // The mouse adapter writes into the ring as it stands: what finds the ring
  // full is dropped, as the ring drops it.
  for (int i = 0; i < 14; ++i) term.key_at(1s, 'a' + i);
  term.at(1s, MouseReport{MouseReport::Kind::left_press, 3, 4});
  keyboard.set_mouse_sink([&](const MouseReport&) {
    // The 14 typed keys leave one free place: Enter takes it and Escape is refused.
    EXPECT_TRUE(keyboard.ring().insert(key::word_of(key::kEnter)));
    EXPECT_FALSE(keyboard.ring().insert(key::word_of(key::kEscape)));
  });
  clock.advance(1s);
  keyboard.pump();
  for (int i = 0; i < 14; ++i) EXPECT_EQ(keyboard.inkey(0s), 'a' + i);
  EXPECT_EQ(keyboard.inkey(0s), key::kEnter);
  EXPECT_EQ(keyboard.inkey(0s), 0);
}

TEST_F(KeyboardTest, DiscardTypeaheadEmptiesTheRingAndWhatWaitsBeyondIt) {
  for (int i = 0; i < 40; ++i) term.key_at(0s, 'A' + i);
  term.key_at(3s, 'z');  // typed after the discard
  keyboard.pump();
  keyboard.discard_typeahead();
  EXPECT_EQ(keyboard.inkey(0s), 0);
  EXPECT_EQ(keyboard.inkey(5s), 'z');
}

TEST_F(KeyboardTest, PastedLineEndsAreEnterOnlyInTheMemoEditor) {
  for (int code : std::vector<int>{'a', key::kPastedLineEnd, 'b', key::kPastedLineEnd}) term.key_at(0s, code);
  {
    // The innermost wait state decides what a pasted line end becomes: under PASEDIT it vanishes,
    // so a is followed directly by b.
    WaitScope form(keyboard, {"PASEDIT", 12, "XNAME"});
    EXPECT_EQ(keyboard.read_key(), 'a');
    EXPECT_EQ(keyboard.next_key(), 'b');
    EXPECT_EQ(keyboard.read_key(), 'b');
    EXPECT_EQ(keyboard.inkey(0s), 0) << "a line end ending the paste is dropped too";
  }
  for (int code : std::vector<int>{'c', key::kPastedLineEnd, key::kPastedLineEnd, 'd'}) term.key_at(1s, code);
  WaitScope memo(keyboard, {"MEMOEDIT", 0, ""});
  EXPECT_EQ(keyboard.read_key(), 'c');
  // Two line ends in a row stay two Enters; this first look consumes neither.
  EXPECT_EQ(keyboard.next_key(), key::kEnter);
  EXPECT_EQ(keyboard.read_key(), key::kEnter);
  EXPECT_EQ(keyboard.read_key(), key::kEnter);
  EXPECT_EQ(keyboard.read_key(), 'd');
}

TEST_F(KeyboardTest, ExtendedKeysTravelThroughTheRingAsWords) {
  for (int code : {key::kF1, key::kF5, key::kHome, key::kCtrlPgDn, key::kShiftTab, -40, 286})
    term.key_at(0s, code);
  keyboard.pump();
  // The ring holds F1's word, not its code 28; the codes appear again only when inkey takes the
  // keys out.
  EXPECT_EQ(keyboard.ring().peek(), 0x3B00);
  for (int code : {key::kF1, key::kF5, key::kHome, key::kCtrlPgDn, key::kShiftTab, -40, 286})
    EXPECT_EQ(keyboard.inkey(0s), code);
}

TEST_F(KeyboardTest, MouseReportsGoToTheSinkOrAreDropped) {
  term.at(0s, MouseReport{MouseReport::Kind::left_press, 3, 4});
  EXPECT_EQ(keyboard.inkey(0s), 0);

  std::vector<MouseReport> seen;
  keyboard.set_mouse_sink([&](const MouseReport& r) {
    seen.push_back(r);
    // The key goes straight into the ring while the wait is in progress, and the wait then finds
    // it there.
    if (r.kind == MouseReport::Kind::left_press) keyboard.ring().insert(key::word_of(key::kEnter));
  });
  term.at(1s, MouseReport{MouseReport::Kind::move, 1, 1});  // makes no key: the wait goes on
  term.at(2s, MouseReport{MouseReport::Kind::left_press, 5, 6});
  EXPECT_EQ(keyboard.inkey(10s), key::kEnter);
  EXPECT_EQ(clock.now() - t0, 2s);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1], (MouseReport{MouseReport::Kind::left_press, 5, 6}));
}

TEST_F(KeyboardTest, HotKeysRunWithTheInnermostWaitStateAndAreNotReturned) {
  std::vector<std::string> calls;
  keyboard.bind(key::kF1, [&](const WaitState& w) {
    calls.push_back(w.routine + ":" + std::to_string(w.line) + ":" + w.variable);
    EXPECT_EQ(keyboard.last_key(), key::kF1);
  });
  term.key_at(0s, key::kF1);
  term.key_at(1s, 'n');
  WaitScope outer(keyboard, {"ACHOICE", 0, ""});
  {
    WaitScope inner(keyboard, {"PASEDIT", 42, "XPASS"});
    EXPECT_EQ(keyboard.read_key(), 'n');
  }
  EXPECT_EQ(calls, std::vector<std::string>{"PASEDIT:42:XPASS"});
  EXPECT_EQ(keyboard.last_key(), 'n');

  term.key_at(1s, key::kF1);
  EXPECT_EQ(keyboard.inkey(0s), key::kF1) << "inkey never runs hot keys";
  EXPECT_EQ(calls.size(), 1u);
}

TEST_F(KeyboardTest, AHotKeyMayUnbindItselfAndReadKeysOfItsOwn) {
  int runs = 0;
  keyboard.bind(key::kF1, [&](const WaitState& w) {
    ++runs;
    // The captures are still used below, so Keyboard has to keep the procedure alive until the
    // call returns.
    keyboard.bind(key::kF1, nullptr);  // destroys the bound procedure while it runs
    WaitScope own(keyboard, {"MEMOEDIT", 0, ""});
    EXPECT_EQ(keyboard.read_key(), key::kF1) << "unbound now, so returned";
    // The caller's state must stay readable although own has since been opened on top of it.
    EXPECT_EQ(w.routine, "DBEDIT");
  });
  // The first F1 runs the procedure, which reads the second itself; Escape is left for the outer
  // read_key.
  keyboard.queue({key::kF1, key::kF1, key::kEscape});
  WaitScope scope(keyboard, {"DBEDIT", 0, ""});
  EXPECT_EQ(keyboard.read_key(), key::kEscape);
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(keyboard.bound(key::kF1));
}

TEST_F(KeyboardTest, AHangupEndsEveryWait) {
  // The signal comes in the middle of a wait, with input that makes no key.
  term.at(1s, MouseReport{});
  term.hangup_after_next = true;
  // The wait stops at 1 s, when the report arrives, instead of running on to its 10 s deadline.
  EXPECT_THROW(keyboard.inkey(10s), Hangup);
  EXPECT_EQ(clock.now() - t0, 1s);

  ScriptedInput quiet(clock);
  Keyboard other(quiet, clock, nullptr);
  quiet.key_at(1s, 'b');
  quiet.hangup = true;
  // The flag stays set, so a second wait throws as well, and the scripted b is never delivered.
  EXPECT_THROW(other.read_key(), Hangup);
  EXPECT_THROW(other.inkey(std::nullopt), Hangup);
}

TEST_F(KeyboardTest, SetLastKey) {
  keyboard.set_last_key(key::kEscape);
  EXPECT_EQ(keyboard.last_key(), key::kEscape);
}

}  // namespace
}  // namespace varn

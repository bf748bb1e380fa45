/*
 * Feeds mouse events to a MouseEventRoutine and compares the keys left in its KeyRing with the
 * expected key words. Raw condition bits with movement counters go in through on_event; terminal
 * reports in cell positions go in through on_report. Both paths count movement down in the
 * MouseState that the test shares with the routine, so a result depends on the order of the
 * events. Each case builds its own state, ring and routine, because a countdown left by another
 * case would shift the tenth movement.
 */
#include "mouse/mouse_adapter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>


namespace varn {
namespace {

using namespace mouse_condition;
using Kind = MouseReport::Kind;

// Takes keys in the order the ring gives them until none is left, so the ring is empty afterwards.
std::vector<key::KeyWord> drain(KeyRing& ring) {
  std::vector<key::KeyWord> words;
  while (auto w = ring.take()) words.push_back(*w);
  return words;
}

struct Event {
  uint16_t condition;
  MotionCounters counters;
  int times = 1;
};

// One movement event of n mickeys on each axis.
Event move(int h, int v, int times = 1) { return {kMoved, {h, v}, times}; }
// Bits may be combined, as in kMoved | kMiddlePressed. The counters stay zero because the buttons
// alone decide the expected key.
Event press(uint16_t bits) { return {bits, {}, 1}; }

TEST(MouseEventRoutine, EventSequencesAndTheKeysTheyMake) {
  struct Case {
    const char* what;
    std::vector<Event> events;
    std::vector<key::KeyWord> keys;
  } cases[] = {
      {"left press is Enter", {press(kLeftPressed)}, {0x1C0D}},
      {"right press is Escape", {press(kRightPressed)}, {0x011B}},
      {"middle press is F1", {press(kMiddlePressed)}, {0x3B00}},
      {"left and right together give Enter only", {press(kLeftPressed | kRightPressed)}, {0x1C0D}},
      {"right and middle together give Escape only", {press(kRightPressed | kMiddlePressed)}, {0x011B}},
      {"a press with the movement bit is the press", {press(kMoved | kMiddlePressed)}, {0x3B00}},
      {"nine horizontal moves make nothing", {move(400, 0, 9)}, {}},
      {"the tenth makes one right arrow", {move(400, 0, 10)}, {0x4D00}},
      {"the tenth event's sign decides", {move(400, 0, 9), move(-400, 0)}, {0x4B00}},
      {"ten moves up", {move(0, -800, 10)}, {0x4800}},
      {"ten moves down", {move(0, 800, 10)}, {0x5000}},
      {"twenty moves make two arrows", {move(-400, 0, 20)}, {0x4B00, 0x4B00}},
      {"nine horizontal, then ten vertical make one vertical arrow",
       {move(400, 0, 9), move(0, 800, 10)}, {0x5000}},
      {"that arrow resets both countdowns: nine more horizontal make nothing",
       {move(400, 0, 9), move(0, 800, 10), move(400, 0, 9)}, {0x5000}},
      {"and the tenth horizontal after it makes its arrow",
       {move(400, 0, 9), move(0, 800, 10), move(400, 0, 10)}, {0x5000, 0x4D00}},
      {"the axes count apart", {move(400, 0, 9), move(0, -800, 9), move(-400, 0)}, {0x4B00}},
      {"a tie counts as horizontal", {move(-800, 800, 10)}, {0x4B00}},
      {"no movement at all is a move right", {move(0, 0, 10)}, {0x4D00}},
      {"the dominant axis wins over the other's sign", {move(-400, 401, 10)}, {0x5000}},
      {"presses leave the countdowns alone",
       {move(400, 0, 9), press(kLeftPressed), move(400, 0)}, {0x1C0D, 0x4D00}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MouseState state;
    KeyRing ring;
    MouseEventRoutine routine(state, ring);
    // In "the tenth event's sign decides", nine moves of +400 bring the horizontal countdown from
    // 10 to 1 without a key, then one of -400 uses it up and makes 0x4B00. The distances are not
    // summed: the total of +3200 would have pointed right.
    for (const Event& e : c.events)
      for (int i = 0; i < e.times; ++i) routine.on_event(e.condition, e.counters);
    EXPECT_EQ(drain(ring), c.keys);
  }
}

TEST(MouseEventRoutine, CountdownsAfterAnArrowAreBothTen) {
  MouseState state;
  KeyRing ring;
  MouseEventRoutine routine(state, ring);
  for (int i = 0; i < 9; ++i) routine.on_event(kMoved, {400, 0});
  for (int i = 0; i < 4; ++i) routine.on_event(kMoved, {0, 800});
  // Nine moves leave 10 - 9 = 1 and four leave 10 - 4 = 6: a move on one axis does not touch the
  // other's countdown.
  EXPECT_EQ(state.horizontal_countdown, 1);
  EXPECT_EQ(state.vertical_countdown, 6);
  for (int i = 0; i < 6; ++i) routine.on_event(kMoved, {0, 800});
  // The six vertical moves use up the 6 and make the arrow, which also puts the horizontal
  // countdown back from 1 to 10.
  EXPECT_EQ(state.horizontal_countdown, 10);
  EXPECT_EQ(state.vertical_countdown, 10);
}

TEST(MouseEventRoutine, AFullRingDropsTheKeyAndKeepsWhatWaits) {
  MouseState state;
  KeyRing ring;
  std::vector<key::KeyWord> waiting;
  // The ring takes one key fewer than kEntries, so this fills it exactly. The words all differ, so
  // an overwritten or reordered entry would show in the comparison below.
  for (int i = 0; i < KeyRing::kEntries - 1; ++i) {
    waiting.push_back(static_cast<key::KeyWord>(0x1E61 + i));
    ASSERT_TRUE(ring.insert(waiting.back()));
  }
  MouseEventRoutine routine(state, ring);
  routine.on_event(kLeftPressed, {});
  for (int i = 0; i < 10; ++i) routine.on_event(kMoved, {400, 0});
  EXPECT_EQ(drain(ring), waiting);
  // The arrow was made (and lost): the countdown started again.
  EXPECT_EQ(state.horizontal_countdown, 10);
}

// Terminal reports: cells become mickeys, the first motion only sets the
// position, a press does not move the position the counters count from.
TEST(MouseEventRoutine, TerminalReportsAndTheKeysTheyMake) {
  // The first report lies on the start cell itself, so n reports hold n - 1 steps: 11 reports from
  // column 5 end at column 15.
  auto moves = [](int col, int row, int dcol, int drow, int n) {
    std::vector<MouseReport> r;
    for (int i = 0; i < n; ++i) r.push_back({Kind::move, col + i * dcol, row + i * drow});
    return r;
  };
  auto join = [](std::vector<std::vector<MouseReport>> parts) {
    std::vector<MouseReport> all;
    for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  struct Case {
    const char* what;
    std::vector<MouseReport> reports;
    std::vector<key::KeyWord> keys;
  } cases[] = {
      {"the first motion only sets the start: ten reports are nine moves", moves(5, 5, 1, 0, 10), {}},
      {"eleven reports are ten moves", moves(5, 5, 1, 0, 11), {0x4D00}},
      {"moving left", moves(60, 5, -1, 0, 11), {0x4B00}},
      {"a diagonal cell step is vertical on the mickey ratio", moves(5, 5, 1, 1, 11), {0x5000}},
      {"two columns and one row up is a tie: horizontal", moves(5, 20, 2, -1, 11), {0x4D00}},
      {"a report on the same cell counts as a move right", moves(5, 5, 0, 0, 11), {0x4D00}},
      {"presses", {{Kind::left_press, 3, 3}, {Kind::right_press, 3, 3}, {Kind::middle_press, 3, 3}},
       {0x1C0D, 0x011B, 0x3B00}},
      {"releases make nothing", {{Kind::release, 1, 1}, {Kind::release, 1, 1}}, {}},
      {"a press far away does not change where movement counts from",
       join({moves(0, 0, 1, 0, 10), {{Kind::left_press, 9, 20}}, {{Kind::move, 10, 0}}}),
       {0x1C0D, 0x4D00}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MouseState state;
    KeyRing ring;
    MouseEventRoutine routine(state, ring);
    // In the last case the motions end at column 9, row 0 after nine moves. The press at row 20
    // gives Enter, then the motion to column 10 is one column right of the old position and makes
    // the tenth move, a right arrow. Counted from the press it would be twenty rows up.
    for (const MouseReport& r : c.reports) routine.on_report(r);
    EXPECT_EQ(drain(ring), c.keys);
  }
}

}  // namespace
}  // namespace varn

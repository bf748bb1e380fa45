#include "platform/keyboard/keyboard.h"

namespace varn {
namespace {

constexpr Clock::TimePoint kNoLimit = Clock::TimePoint::max();

// Input arrives at typing speed, but a terminal that never runs dry must not
// keep a pump from returning.
constexpr int kMostEventsPerPump = 256;
// Discarding the type-ahead reads the terminal dry, up to this many events
// (a terminal that never runs dry must not hold the program).
constexpr int kMostEventsDiscarded = 1 << 20;

}  // namespace

Keyboard::Keyboard(InputSource& input, Clock& clock, std::function<void()> present)
    : input_(input), clock_(clock), present_(std::move(present)) {}

void Keyboard::pump() {
  // A deadline that has already passed makes poll hand over only what is ready.
  // Only while the ring has room: the rest waits in the terminal.
  const Clock::TimePoint now = clock_.now();
  for (int i = 0; i < kMostEventsPerPump && !ring_.full(); ++i) {
    std::optional<InputEvent> event = input_.poll(now);
    if (!event) break;
    deliver(*event);
  }
}

void Keyboard::deliver(const InputEvent& event) {
  if (const auto* key = std::get_if<KeyInput>(&event)) {
    // A code that has no key word is dropped. The ring has room: keys are
    // taken from the terminal only then.
    if (const key::KeyWord word = key::word_of(key->code); word != 0) ring_.insert(word);
  } else if (mouse_sink_) {
    mouse_sink_(std::get<MouseReport>(event));
  }
}

bool Keyboard::wait_until(Clock::TimePoint deadline) {
  if (input_.hangup_requested()) throw Hangup{};
  pump();
  if (present_) present_();
  for (;;) {
    settle_front();
    if (!queued_.empty() || !ring_.empty()) return true;
    if (deadline != kNoLimit && clock_.now() >= deadline) return false;
    // Blocks in the terminal until input comes or the deadline passes; a
    // mouse report that makes no key, or a resize, comes back here to wait on.
    if (std::optional<InputEvent> event = input_.poll(deadline)) deliver(*event);
    if (input_.hangup_requested()) throw Hangup{};
  }
}

std::optional<int> Keyboard::take() {
  if (!queued_.empty()) {
    const int code = queued_.front();
    queued_.pop_front();
    return code;
  }
  settle_front();
  if (std::optional<key::KeyWord> word = ring_.take()) {
    const int code = key::code_of(*word);
    return code == key::kPastedLineEnd ? key::kEnter : code;
  }
  return std::nullopt;
}

bool Keyboard::pasted_line_end_is_enter() const {
  const WaitState* state = wait_state();
  return state != nullptr && state->routine == "MEMOEDIT";
}

void Keyboard::settle_front() {
  if (pasted_line_end_is_enter()) return;
  while (std::optional<key::KeyWord> word = ring_.peek()) {
    if (key::code_of(*word) != key::kPastedLineEnd) return;
    ring_.take();
    pump();
  }
}

int Keyboard::inkey(std::optional<Clock::Duration> timeout) {
  if (timeout && *timeout <= Clock::Duration::zero()) {
    pump();
  } else {
    Clock::TimePoint deadline = kNoLimit;
    if (timeout) {
      const Clock::TimePoint now = clock_.now();
      if (*timeout < kNoLimit - now) deadline = now + *timeout;
    }
    wait_until(deadline);
  }
  last_key_ = take().value_or(0);
  return last_key_;
}

int Keyboard::read_key() {
  for (;;) {
    wait_until(kNoLimit);
    last_key_ = take().value_or(0);
    const auto found = hot_keys_.find(last_key_);
    if (found == hot_keys_.end()) return last_key_;
    // Copies: the procedure may rebind its own key or open wait states of its
    // own, which would destroy or move the originals while they run.
    const HotKey procedure = found->second;
    const WaitState state = wait_states_.empty() ? WaitState{} : wait_states_.back();
    procedure(state);
  }
}

int Keyboard::next_key() {
  if (!queued_.empty()) return queued_.front();
  pump();
  settle_front();
  if (std::optional<key::KeyWord> word = ring_.peek()) {
    const int code = key::code_of(*word);
    return code == key::kPastedLineEnd ? key::kEnter : code;
  }
  return 0;
}

void Keyboard::queue(const std::vector<int>& codes) {
  // Keys the terminal holds were typed before this moment: type-ahead too.
  discard_typeahead();
  for (int code : codes)
    if (code != 0) queued_.push_back(code);
}

void Keyboard::discard_typeahead() {
  ring_.clear();
  queued_.clear();
  // What the terminal has ready was typed before this moment too. A deadline
  // already passed makes poll hand over only that.
  const Clock::TimePoint now = clock_.now();
  for (int i = 0; i < kMostEventsDiscarded; ++i) {
    std::optional<InputEvent> event = input_.poll(now);
    if (!event) break;
    // Mouse reports still reach the adapter (it keeps the pointer's cell);
    // the keys it makes are discarded with the rest.
    if (std::holds_alternative<MouseReport>(*event)) deliver(*event);
  }
  ring_.clear();
}

void Keyboard::bind(int code, HotKey procedure) {
  if (procedure)
    hot_keys_[code] = std::move(procedure);
  else
    hot_keys_.erase(code);
}

}  // namespace varn

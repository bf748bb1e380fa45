// Keyboard: the keys the program reads.
//
// Keys come from the key queue first (keys the program queued itself), then
// from the type-ahead ring, which the terminal's input and the mouse adapter
// fill. Every read records the last key. Waiting for a key presents the
// screen first (the terminal shows what was drawn) and keeps pumping the
// terminal's input into the ring.
//
// No typed key is lost: the terminal's input is taken only while the ring
// has room, so what does not fit (a paste, fast typing over a slow link)
// waits in the terminal and enters the ring as keys are read. Only the
// mouse adapter's keys can meet a full ring (and are dropped, as there).
// Discarding the type-ahead empties the ring and whatever the terminal has
// ready.
//
// A line end in pasted text is Enter only when the memo editor (wait state
// "MEMOEDIT") reads it; everywhere else it is dropped, so that a paste never
// confirms a form, picks a menu entry or leaves a field.
//
// Wait states (option box, prompt menu, form, browse, memo editor) read keys
// with read_key(), which runs hot keys: a key bound to a procedure runs it
// with the wait state's routine name, line and variable, and is not returned.
// inkey() never runs hot keys.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/keyboard/input_source.h"
#include "platform/keyboard/key_ring.h"

namespace varn {

// What was waiting for input when a hot key was pressed.
struct WaitState {
  std::string routine;   // "ACHOICE", "DBEDIT", "MEMOEDIT", or the program routine
  int line = 0;
  std::string variable;  // upper case; empty when none
};

class Keyboard {
 public:
  using HotKey = std::function<void(const WaitState&)>;
  using MouseSink = std::function<void(const MouseReport&)>;

  // input: the terminal. present: called before every wait so the terminal
  // shows the screen.
  Keyboard(InputSource& input, Clock& clock, std::function<void()> present);

  // INKEY: the next key, waiting up to timeout (nullopt waits without limit,
  // zero does not wait). Returns 0 when none came. The key is consumed and
  // becomes the last key (a 0 result sets the last key to 0 too).
  int inkey(std::optional<Clock::Duration> timeout = Clock::Duration::zero());
  // A wait state's read: waits without limit, runs hot keys under the
  // current wait state, returns the first key that is not bound.
  int read_key();
  // Peek: the next key without consuming it, 0 when none waits (no wait).
  int next_key();
  int last_key() const { return last_key_; }
  void set_last_key(int code) { last_key_ = code; }

  // KEYBOARD: replaces the queued keys and discards the type-ahead.
  void queue(const std::vector<int>& codes);
  // CLEAR TYPEAHEAD: discards queued and typed-ahead keys.
  void discard_typeahead();

  KeyRing& ring() { return ring_; }

  // SET KEY: binds (or with nullptr unbinds) a key to a procedure.
  void bind(int code, HotKey procedure);
  bool bound(int code) const { return hot_keys_.count(code) != 0; }

  // The wait-state stack: the innermost state is passed to hot keys.
  void push_wait_state(WaitState state) { wait_states_.push_back(std::move(state)); }
  void pop_wait_state() { wait_states_.pop_back(); }
  const WaitState* wait_state() const {
    return wait_states_.empty() ? nullptr : &wait_states_.back();
  }

  // Mouse reports go to the sink while one is set (the mouse adapter).
  void set_mouse_sink(MouseSink sink) { mouse_sink_ = std::move(sink); }

  // Moves whatever input the terminal has ready into the ring, without waiting.
  void pump();

 private:
  // Waits for input until deadline; returns true when a key is available.
  bool wait_until(Clock::TimePoint deadline);
  std::optional<int> take();
  void deliver(const InputEvent& event);
  // Drops pasted line ends at the ring's front where they are no Enter.
  void settle_front();
  bool pasted_line_end_is_enter() const;

  InputSource& input_;
  Clock& clock_;
  std::function<void()> present_;
  KeyRing ring_;
  std::deque<int> queued_;
  int last_key_ = 0;
  std::map<int, HotKey> hot_keys_;
  std::vector<WaitState> wait_states_;
  MouseSink mouse_sink_;
};

// RAII: declares a wait state for the hot-key service while it lives.
class WaitScope {
 public:
  WaitScope(Keyboard& keyboard, WaitState state) : keyboard_(keyboard) {
    keyboard_.push_wait_state(std::move(state));
  }
  ~WaitScope() { keyboard_.pop_wait_state(); }
  WaitScope(const WaitScope&) = delete;
  WaitScope& operator=(const WaitScope&) = delete;

 private:
  Keyboard& keyboard_;
};

}  // namespace varn

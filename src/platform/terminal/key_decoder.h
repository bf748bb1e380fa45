// KeyDecoder: terminal input bytes in, the program's keys (and mouse
// reports) out. A push parser: the terminal feeds each byte as it arrives
// and tells the decoder how long the input has been quiet, so the lone
// Escape is decided by time given as input, never by reading a clock:
//
//   decoder.feed(0x1B);
//   decoder.timeout(49ms);   // nothing yet: a sequence may follow
//   decoder.timeout(50ms);   // Escape
//
// It knows the sequences of xterm and VTE, tmux, GNU screen, rxvt and the
// Linux console: CSI and SS3 cursor and function keys, the "~" forms, the
// xterm modifier parameter (;2 Shift, ;3 Alt, ;5 Ctrl), SGR and X10 mouse
// reports. Control bytes are keys (Ctrl C is 3, PgDn); 127 and 8 are
// Backspace; ESC + letter is the Alt letter; UTF-8 text becomes its code
// page 437 byte, and a character without one is dropped. An unknown or
// cut-off sequence is swallowed whole: no ESC byte ever comes out as a key
// except a lone Escape.
//
// Bracketed paste ("ESC [ 200 ~" text "ESC [ 201 ~") is text, never keys of
// sequences: its characters come out as their code page 437 keys, a line end
// (CR, LF or CR LF) as key::kPastedLineEnd, a Tab as a blank; other control
// bytes, and ESC bytes that do not begin the end mark, are dropped. A paste
// whose end mark never comes ends after kPasteQuiet without input.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "platform/terminal/terminal.h"

namespace varn {

class KeyDecoder {
 public:
  static constexpr std::chrono::milliseconds kDefaultEscapeDelay{50};
  static constexpr std::chrono::milliseconds kPasteQuiet{2000};

  explicit KeyDecoder(std::chrono::milliseconds escape_delay = kDefaultEscapeDelay)
      : escape_delay_(escape_delay) {}

  void feed(uint8_t byte);
  // The input has been quiet for `quiet` since the last byte: once that is
  // the escape delay or more, a waiting Escape (or cut-off sequence) is
  // decided.
  void timeout(std::chrono::milliseconds quiet);
  // Whether bytes wait for more input or a timeout, and how long the input
  // must be quiet before timeout() decides them.
  bool pending() const { return state_ != State::ground || in_paste_; }
  std::chrono::milliseconds quiet_limit() const {
    return in_paste_ ? kPasteQuiet : escape_delay_;
  }
  std::chrono::milliseconds escape_delay() const { return escape_delay_; }

  // The next decoded event, in the order the input gave them.
  std::optional<InputEvent> next();

 private:
  enum class State { ground, escape, csi, csi_linux, ss3, x10, utf8 };

  void ground(uint8_t b);
  void control(uint8_t b);
  void escape(uint8_t b);
  void csi(uint8_t b);
  void ss3(uint8_t b);
  void dispatch_csi(char final);
  void dispatch_ss3(char final);
  void emit(int code) { out_.push_back(KeyInput{code}); }
  void start_sequence(State s);
  void paste(uint8_t b);
  void paste_text(uint8_t b);

  std::chrono::milliseconds escape_delay_;
  State state_ = State::ground;
  std::string params_;     // parameter and intermediate bytes of the sequence
  bool overlong_ = false;  // more than fits: swallowed, never dispatched
  uint8_t x10_[3] = {};
  int x10_count_ = 0;
  char32_t utf8_ = 0;
  int utf8_left_ = 0;
  char32_t utf8_min_ = 0;
  bool in_paste_ = false;
  size_t paste_mark_ = 0;  // bytes of the end mark matched so far
  bool paste_cr_ = false;  // the last pasted byte was CR
  std::deque<InputEvent> out_;
};

}  // namespace varn

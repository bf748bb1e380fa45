#include "platform/terminal/key_decoder.h"

#include <array>
#include <string_view>
#include <vector>

#include "platform/keyboard/key_codes.h"
#include "platform/screen/cp437.h"
#include "platform/terminal/mouse_report.h"

namespace varn {

namespace {

constexpr uint8_t kEsc = 0x1B;
// Parameter text longer than any key or mouse report: the sequence is
// swallowed without being kept.
constexpr size_t kMaxParams = 32;
constexpr std::string_view kPasteEnd = "\x1B[201~";

// A key and its codes when pressed alone, with Shift, with Ctrl, with Alt.
// Keys without a modified code of their own give the plain code.
struct KeyCodes {
  int plain, shift, ctrl, alt;
};

enum Key : uint8_t {
  kUp, kDown, kRight, kLeft, kHome, kEnd, kPgUp, kPgDn, kIns, kDel,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  kShiftTab, kEnterKey, kNone
};

constexpr KeyCodes fkey(int n) {
  if (n > 10) return {key::f(n), key::f(n), key::f(n), key::f(n)};
  return {key::f(n), -9 - n, -19 - n, -29 - n};
}

constexpr std::array<KeyCodes, kNone> kCodes = {{
    /* Up    */ {key::kUp, key::kUp, key::kUp, key::kUp},
    /* Down  */ {key::kDown, key::kDown, key::kDown, key::kDown},
    /* Right */ {key::kRight, key::kRight, key::kCtrlRight, key::kRight},
    /* Left  */ {key::kLeft, key::kLeft, key::kCtrlLeft, key::kLeft},
    /* Home  */ {key::kHome, key::kHome, key::kCtrlHome, key::kHome},
    /* End   */ {key::kEnd, key::kEnd, key::kCtrlEnd, key::kEnd},
    /* PgUp  */ {key::kPgUp, key::kPgUp, key::kCtrlPgUp, key::kPgUp},
    /* PgDn  */ {key::kPgDn, key::kPgDn, key::kCtrlPgDn, key::kPgDn},
    /* Ins   */ {key::kIns, key::kIns, key::kIns, key::kIns},
    /* Del   */ {key::kDel, key::kDel, key::kDel, key::kDel},
    fkey(1), fkey(2), fkey(3), fkey(4), fkey(5), fkey(6), fkey(7), fkey(8), fkey(9), fkey(10),
    fkey(11), fkey(12),
    /* Shift Tab */ {key::kShiftTab, key::kShiftTab, key::kShiftTab, key::kShiftTab},
    /* Enter */ {key::kEnter, key::kEnter, key::kCtrlEnter, key::kEnter},
}};

// Modifiers as the xterm parameter encodes them: 1 + (1 Shift, 2 Alt,
// 4 Ctrl, 8 Meta).
struct Mods {
  bool shift = false, alt = false, ctrl = false;
};

Mods mods_of_param(int p) {
  if (p < 2) return {};
  const int bits = p - 1;
  return {(bits & 1) != 0, (bits & 10) != 0, (bits & 4) != 0};
}

int code_of(Key k, Mods m) {
  const KeyCodes& c = kCodes[k];
  if (m.ctrl) return c.ctrl;
  if (m.alt) return c.alt;
  if (m.shift) return c.shift;
  return c.plain;
}

// "CSI n ~" (and the rxvt "^" "$" "@" endings): the key of each number.
struct TildeKey {
  Key key;
  bool shift;  // the number itself says Shift (Linux console, rxvt)
};

constexpr std::array<TildeKey, 35> make_tilde() {
  std::array<TildeKey, 35> t{};
  for (auto& e : t) e = {kNone, false};
  t[1] = {kHome, false};  // tmux, screen, Linux console
  t[2] = {kIns, false};
  t[3] = {kDel, false};
  t[4] = {kEnd, false};   // tmux, screen, Linux console
  t[5] = {kPgUp, false};
  t[6] = {kPgDn, false};
  t[7] = {kHome, false};  // rxvt
  t[8] = {kEnd, false};   // rxvt
  t[11] = {kF1, false};   // rxvt and old xterm: F1-F5 as 11-15
  t[12] = {kF2, false};
  t[13] = {kF3, false};
  t[14] = {kF4, false};
  t[15] = {kF5, false};
  t[17] = {kF6, false};
  t[18] = {kF7, false};
  t[19] = {kF8, false};
  t[20] = {kF9, false};
  t[21] = {kF10, false};
  t[23] = {kF11, false};
  t[24] = {kF12, false};
  // The Linux console and rxvt send Shift F3-F10 as numbers of their own
  // (their Shift F1 and F2 are the same as F11 and F12).
  t[25] = {kF3, true};
  t[26] = {kF4, true};
  t[28] = {kF5, true};
  t[29] = {kF6, true};
  t[31] = {kF7, true};
  t[32] = {kF8, true};
  t[33] = {kF9, true};
  t[34] = {kF10, true};
  return t;
}
constexpr auto kTilde = make_tilde();

// Final letters shared by CSI and SS3 ("ESC [ A", "ESC O A", "ESC [ 1 ; 5 A").
Key letter_key(char final) {
  switch (final) {
    case 'A': return kUp;
    case 'B': return kDown;
    case 'C': return kRight;
    case 'D': return kLeft;
    case 'H': return kHome;
    case 'F': return kEnd;
    case 'P': return kF1;
    case 'Q': return kF2;
    case 'R': return kF3;
    case 'S': return kF4;
    default: return kNone;
  }
}

// Numbers of a parameter text "1;5" (empty parts count as 0). Returns false
// when the text holds anything but digits and semicolons.
bool numbers(const std::string& text, std::vector<int>& out) {
  out.assign(1, 0);
  for (char c : text) {
    if (c == ';') {
      out.push_back(0);
    } else if (c >= '0' && c <= '9') {
      out.back() = std::min(out.back() * 10 + (c - '0'), 100000);
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<InputEvent> KeyDecoder::next() {
  if (out_.empty()) return std::nullopt;
  InputEvent e = out_.front();
  out_.pop_front();
  return e;
}

void KeyDecoder::start_sequence(State s) {
  state_ = s;
  params_.clear();
  overlong_ = false;
}

void KeyDecoder::feed(uint8_t b) {
  if (in_paste_) {
    paste(b);
    return;
  }
  switch (state_) {
    case State::ground: ground(b); break;
    case State::escape: escape(b); break;
    case State::csi: csi(b); break;
    case State::ss3: ss3(b); break;
    case State::csi_linux:
      // Linux console F1-F5: ESC [ [ A ... ESC [ [ E.
      state_ = State::ground;
      if (b >= 'A' && b <= 'E') {
        emit(code_of(static_cast<Key>(kF1 + (b - 'A')), {}));
      } else if (b < 0x20 || b >= 0x7F) {
        ground(b);  // not part of a sequence: an ESC starts anew, a control is a key
      }
      break;
    case State::x10:
      x10_[x10_count_++] = b;
      if (x10_count_ == 3) {
        state_ = State::ground;
        if (auto m = parse_x10_mouse(x10_[0], x10_[1], x10_[2])) out_.push_back(*m);
      }
      break;
    case State::utf8:
      if ((b & 0xC0) != 0x80) {
        // A broken character is dropped; the byte starts afresh.
        state_ = State::ground;
        ground(b);
        break;
      }
      utf8_ = (utf8_ << 6) | (b & 0x3F);
      if (--utf8_left_ == 0) {
        state_ = State::ground;
        // Overlong forms and surrogates are not characters.
        if (utf8_ >= utf8_min_ && !(utf8_ >= 0xD800 && utf8_ <= 0xDFFF)) {
          if (auto byte = cp437_from_unicode(utf8_)) emit(*byte);
        }
      }
      break;
  }
}

void KeyDecoder::paste(uint8_t b) {
  if (static_cast<char>(b) == kPasteEnd[paste_mark_]) {
    if (++paste_mark_ == kPasteEnd.size()) {
      in_paste_ = false;
      paste_mark_ = 0;
      paste_cr_ = false;
      utf8_left_ = 0;
    }
    return;
  }
  if (paste_mark_ > 0) {
    // Not the end mark after all: its ESC is dropped, the rest is text.
    const size_t matched = paste_mark_;
    paste_mark_ = 0;
    for (size_t i = 1; i < matched; ++i) paste_text(static_cast<uint8_t>(kPasteEnd[i]));
    paste(b);
    return;
  }
  paste_text(b);
}

void KeyDecoder::paste_text(uint8_t b) {
  const bool after_cr = paste_cr_;
  paste_cr_ = b == '\r';
  if (utf8_left_ > 0) {
    if ((b & 0xC0) == 0x80) {
      utf8_ = (utf8_ << 6) | (b & 0x3F);
      if (--utf8_left_ == 0 && utf8_ >= utf8_min_ && !(utf8_ >= 0xD800 && utf8_ <= 0xDFFF)) {
        if (auto byte = cp437_from_unicode(utf8_)) emit(*byte);
      }
      return;
    }
    utf8_left_ = 0;  // a broken character is dropped; the byte starts afresh
  }
  if (b == '\r' || (b == '\n' && !after_cr)) {
    emit(key::kPastedLineEnd);
  } else if (b == '\t') {
    emit(' ');
  } else if (b >= 0x20 && b < 0x7F) {
    emit(b);
  } else if (b >= 0xC2 && b <= 0xF4) {
    utf8_left_ = b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    utf8_min_ = b < 0xE0 ? 0x80 : b < 0xF0 ? 0x800 : 0x10000;
    utf8_ = b & (0x3F >> utf8_left_);
  }
  // Other control bytes, DEL and bytes that are no characters: dropped.
}

void KeyDecoder::ground(uint8_t b) {
  if (b == kEsc) {
    state_ = State::escape;
  } else if (b < 0x20) {
    control(b);
  } else if (b == 0x7F) {
    // Backspace arrives as 0x7F from most terminals and as 0x08 from some:
    // both mean Backspace.
    emit(key::kBackspace);
  } else if (b < 0x80) {
    emit(b);
  } else if (b >= 0xC2 && b <= 0xF4) {
    state_ = State::utf8;
    utf8_left_ = b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    utf8_min_ = b < 0xE0 ? 0x80 : b < 0xF0 ? 0x800 : 0x10000;
    utf8_ = b & (0x3F >> utf8_left_);
  }
  // Other bytes (stray continuations, C1 controls, invalid leads) are no
  // characters: dropped.
}

void KeyDecoder::control(uint8_t b) {
  // Raw mode delivers control bytes as keys: they are the PC's codes (Ctrl C
  // 3 is PgDn, Ctrl S 19 is Left ...). 13 is Enter, 10 (Ctrl J, Ctrl Enter)
  // Ctrl Enter, 9 Tab, 8 Backspace; 28-31 are the codes of Ctrl \ ] ^ _ on
  // the PC too (and thus also F1, Ctrl Home, Ctrl PgDn, Ctrl PgUp). Byte 0
  // (Ctrl Space) has no key code.
  if (b != 0) emit(b);
}

void KeyDecoder::escape(uint8_t b) {
  switch (b) {
    case '[': start_sequence(State::csi); return;
    case 'O': start_sequence(State::ss3); return;
    case kEsc:
      // Escape typed just before a key sequence: GNU screen hands both over
      // in one read ("ESC ESC [ A" is Escape, Up).
      emit(key::kEscape);
      return;
    case '\t':
      // The Linux console's Shift Tab.
      state_ = State::ground;
      emit(key::kShiftTab);
      return;
    default: break;
  }
  state_ = State::ground;
  if (const int alt = key::alt_letter(static_cast<char>(b)); alt != 0 && b < 0x80) {
    emit(alt);
    return;
  }
  // ESC and a key that has no Alt form: Escape, then that key.
  emit(key::kEscape);
  ground(b);
}

void KeyDecoder::csi(uint8_t b) {
  if (b >= 0x20 && b <= 0x3F && b != '$') {
    // Parameter (0-9 ; < = > ?) and intermediate bytes.
    if (params_.size() < kMaxParams) {
      params_ += static_cast<char>(b);
    } else {
      overlong_ = true;
    }
    return;
  }
  if ((b >= 0x40 && b <= 0x7E) || b == '$') {
    // rxvt ends shifted keys with "$", which is an intermediate byte
    // elsewhere; no key or report a terminal sends has one.
    state_ = State::ground;
    if (overlong_) return;
    if (params_.empty() && b == '[') {
      state_ = State::csi_linux;
      return;
    }
    if (params_.empty() && b == 'M') {
      state_ = State::x10;
      x10_count_ = 0;
      return;
    }
    dispatch_csi(static_cast<char>(b));
    return;
  }
  // A control or non-ASCII byte cuts the sequence off: what came is
  // swallowed, and the byte is input of its own (an ESC starts anew).
  state_ = State::ground;
  ground(b);
}

void KeyDecoder::dispatch_csi(char final) {
  if (!params_.empty() && params_[0] == '<') {
    if (auto m = parse_sgr_mouse(std::string_view(params_).substr(1), final)) out_.push_back(*m);
    return;
  }
  std::vector<int> n;
  if (!numbers(params_, n)) return;  // private or intermediate bytes: no key of ours
  const int mod_param = n.size() >= 2 ? n[1] : 1;
  switch (final) {
    case '~':
    case '^':
    case '$':
    case '@': {
      if (n[0] == 200 && n.size() == 1) {
        in_paste_ = true;
        paste_mark_ = 0;
        paste_cr_ = false;
        utf8_left_ = 0;
        return;
      }
      if (n[0] < 0 || n[0] >= static_cast<int>(kTilde.size())) return;  // a stray 201~ too
      const TildeKey& t = kTilde[n[0]];
      if (t.key == kNone) return;
      Mods m = mods_of_param(mod_param);
      // rxvt: "^" Ctrl, "$" Shift, "@" Ctrl Shift.
      if (final == '^' || final == '@') m.ctrl = true;
      if (final == '$' || final == '@') m.shift = true;
      if (t.shift) m.shift = true;
      emit(code_of(t.key, m));
      return;
    }
    case 'Z': emit(key::kShiftTab); return;
    case 'a': emit(key::kUp); return;  // rxvt Shift arrows
    case 'b': emit(key::kDown); return;
    case 'c': emit(key::kRight); return;
    case 'd': emit(key::kLeft); return;
    default: break;
  }
  const Key k = letter_key(final);
  if (k != kNone) emit(code_of(k, mods_of_param(mod_param)));
  // Anything else (keypad 5 "E" and "G", focus reports, answers to
  // queries) is no key: swallowed.
}

void KeyDecoder::ss3(uint8_t b) {
  if ((b >= '0' && b <= '9') || b == ';') {
    // Old xterm and konsole put a modifier here: "ESC O 5 P", "ESC O 1 ; 2 P".
    if (params_.size() < kMaxParams) {
      params_ += static_cast<char>(b);
    } else {
      overlong_ = true;
    }
    return;
  }
  state_ = State::ground;
  if (b >= 0x40 && b <= 0x7E) {
    if (!overlong_) dispatch_ss3(static_cast<char>(b));
    return;
  }
  ground(b);
}

void KeyDecoder::dispatch_ss3(char final) {
  std::vector<int> n;
  numbers(params_, n);
  const Mods m = mods_of_param(n.back());
  switch (final) {
    case 'M': emit(code_of(kEnterKey, m)); return;  // keypad Enter
    case 'a': emit(key::kUp); return;                // rxvt Ctrl arrows
    case 'b': emit(key::kDown); return;
    case 'c': emit(key::kCtrlRight); return;
    case 'd': emit(key::kCtrlLeft); return;
    default: break;
  }
  // The numeric keypad in application mode: ESC O j ... ESC O y are
  // * + , - . / and 0-9.
  if (final >= 'j' && final <= 'y') {
    static constexpr char kKeypad[] = "*+,-./0123456789";
    emit(kKeypad[final - 'j']);
    return;
  }
  const Key k = letter_key(final);
  if (k != kNone) emit(code_of(k, m));
}

void KeyDecoder::timeout(std::chrono::milliseconds quiet) {
  if (in_paste_) {
    // The end mark never came: the paste is over. A lone ESC waiting as the
    // mark's start was the Escape key.
    if (quiet < kPasteQuiet) return;
    if (paste_mark_ == 1) emit(key::kEscape);
    in_paste_ = false;
    paste_mark_ = 0;
    utf8_left_ = 0;
    return;
  }
  if (quiet < escape_delay_) return;
  switch (state_) {
    case State::escape: emit(key::kEscape); break;
    case State::ss3:
      // "ESC O" and nothing more is Alt O typed, not a cut-off sequence.
      if (params_.empty()) emit(key::alt_letter('O'));
      break;
    default: break;  // a cut-off sequence or character is swallowed
  }
  state_ = State::ground;
}

}  // namespace varn

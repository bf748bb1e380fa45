/*
 * Turns the two xterm mouse encodings into one MouseReport. Each parser checks its own format and
 * reduces it to a button number and 1-based coordinates, which from_button() then interprets for
 * both.
 */
#include "platform/terminal/mouse_report.h"

#include <algorithm>
#include <array>

namespace varn {

namespace {

constexpr int kMotion = 32;
constexpr int kWheel = 64;
constexpr int kExtraButtons = 128;
// Cells beyond this are no screen position; capping the parse keeps a long
// run of digits from overflowing.
constexpr int kMaxNumber = 1 << 20;

std::optional<MouseReport> from_button(int b, bool release, int x, int y) {
  if (x < 1 || y < 1) return std::nullopt;
  MouseReport r;
  r.col = x - 1;
  r.row = y - 1;
  // Motion is tested before the buttons because a drag also carries button bits; it counts as a
  // move, not a new press.
  if (b & kMotion) {
    r.kind = MouseReport::Kind::move;
    return r;
  }
  if (b & (kWheel | kExtraButtons)) return std::nullopt;
  // An SGR release still names its button, so this must come before the switch, which would take
  // it for a press.
  if (release) {
    r.kind = MouseReport::Kind::release;
    return r;
  }
  // The mask drops the modifier bits 4, 8 and 16: Ctrl with the left button (16) is still
  // left_press.
  switch (b & 3) {
    case 0: r.kind = MouseReport::Kind::left_press; break;
    case 1: r.kind = MouseReport::Kind::middle_press; break;
    case 2: r.kind = MouseReport::Kind::right_press; break;
    default: r.kind = MouseReport::Kind::release; break;  // X10 and 1000 release
  }
  return r;
}

}  // namespace

// Needs exactly three non-empty numbers: "0;11;5" with 'M' is a left press at column 10, row 4.
std::optional<MouseReport> parse_sgr_mouse(std::string_view params, char final) {
  if (final != 'M' && final != 'm') return std::nullopt;
  std::array<int, 3> n{};
  size_t count = 0;
  bool digits = false;
  for (char c : params) {
    if (c >= '0' && c <= '9') {
      // Semicolons can push count past the array, so it is checked before the digit is stored.
      if (count >= n.size()) return std::nullopt;
      n[count] = std::min(n[count] * 10 + (c - '0'), kMaxNumber);
      digits = true;
    } else if (c == ';') {
      if (!digits) return std::nullopt;
      ++count;
      digits = false;
    } else {
      return std::nullopt;
    }
  }
  if (!digits || count != 2) return std::nullopt;
  return from_button(n[0], final == 'm', n[1], n[2]);
}

std::optional<MouseReport> parse_x10_mouse(uint8_t cb, uint8_t cx, uint8_t cy) {
  // Values are sent with 32 added and coordinates start at 1, so smaller bytes would turn negative
  // or fall off the screen.
  if (cb < 32 || cx < 33 || cy < 33) return std::nullopt;
  return from_button(cb - 32, false, cx - 32, cy - 32);
}

std::optional<MouseReport> parse_mouse_report(std::string_view bytes) {
  if (bytes.size() < 3 || bytes.substr(0, 2) != "\x1B[") return std::nullopt;
  if (bytes[2] == 'M') {
    if (bytes.size() != 6) return std::nullopt;
    return parse_x10_mouse(static_cast<uint8_t>(bytes[3]), static_cast<uint8_t>(bytes[4]),
                           static_cast<uint8_t>(bytes[5]));
  }
  // The size check keeps size() - 4 from wrapping around; what remains lies between "<" and the
  // final letter.
  if (bytes[2] != '<' || bytes.size() < 4) return std::nullopt;
  return parse_sgr_mouse(bytes.substr(3, bytes.size() - 4), bytes.back());
}

}  // namespace varn

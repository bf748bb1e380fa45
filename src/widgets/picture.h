// Picture: how an input field formats what is typed into it.
//
//   picture  := [ "@" functions [ " " template ] ] | template
//   functions: "S<n>"  a window of n columns that scrolls sideways over a
//                      longer value
//              "!"     every letter typed becomes a capital
//              other function letters are accepted and have no effect here
//   template : one character per position of the value; "!" turns a letter
//              typed at that position into a capital. Other template
//              characters take any character, and positions past the end
//              of the template too: the value keeps its width.
//
// Function letters are read without regard to case. A malformed picture
// ("@S" without digits, a huge window) never fails: what cannot be read has
// no effect.
#pragma once

#include <string>
#include <string_view>

namespace varn {

class Picture {
 public:
  Picture() = default;
  static Picture parse(std::string_view text);

  // Columns of the window for a value of this width: the @S width when it
  // is shorter than the value, else the whole width.
  int window(int width) const;
  // The character stored when c is typed at position pos (from 0).
  char typed(int pos, char c) const;

 private:
  int scroll_width_ = 0;  // 0: no @S
  bool all_upper_ = false;
  std::string template_;
};

}  // namespace varn

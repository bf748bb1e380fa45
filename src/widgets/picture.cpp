#include "widgets/picture.h"

#include <cctype>

#include "platform/values/ascii_text.h"

namespace varn {

namespace {

// A window wider than any screen row has no effect, and capping the digits
// read keeps a long run of them from overflowing.
constexpr int kMaxWindow = 1000;

}  // namespace

Picture Picture::parse(std::string_view text) {
  Picture picture;
  if (text.empty() || text[0] != '@') {
    picture.template_ = std::string(text);
    return picture;
  }
  size_t i = 1;
  while (i < text.size() && text[i] != ' ') {
    char f = ascii_upper(text[i++]);
    if (f == '!') {
      picture.all_upper_ = true;
    } else if (f == 'S') {
      int n = 0;
      while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        if (n < kMaxWindow) n = n * 10 + (text[i] - '0');
        ++i;
      }
      picture.scroll_width_ = n < kMaxWindow ? n : 0;
    }
  }
  if (i < text.size()) picture.template_ = std::string(text.substr(i + 1));
  return picture;
}

int Picture::window(int width) const {
  return scroll_width_ > 0 && scroll_width_ < width ? scroll_width_ : width;
}

char Picture::typed(int pos, char c) const {
  bool to_upper = all_upper_ || (pos >= 0 && pos < static_cast<int>(template_.size()) &&
                                 template_[pos] == '!');
  return to_upper ? ascii_upper(c) : c;
}

}  // namespace varn

// Capitals as the suite takes them for names and directories: the letters
// a to z become A to Z; every other byte of code page 437 stays as it is.
#pragma once

#include <string>

namespace varn {

inline std::string capitals(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

}  // namespace varn

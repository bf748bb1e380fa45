// The 18 colour variables: each holds a colour specification; every screen
// sets its colour by naming one just before writing.
#pragma once

#include <string>

namespace varn {

struct ColourVariables {
  std::string INVERSE, BINVERSE, BINVERSE2, INVERSE1, INVERSE2, YELLOW, CYAN, RED, BLUE, WHITE,
      RBLINK, WBLINK, MBLINK, GBLINK, YBLINK, CBLINK, GREEN, MAGENTA;
};

}  // namespace varn

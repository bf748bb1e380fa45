// The 18 colour variables: each holds a colour specification; every screen
// sets its colour by naming one just before writing.
#pragma once

#include <array>
#include <string>

namespace varn {

struct ColourVariables {
  std::string INVERSE, BINVERSE, BINVERSE2, INVERSE1, INVERSE2, YELLOW, CYAN, RED, BLUE, WHITE,
      RBLINK, WBLINK, MBLINK, GBLINK, YBLINK, CBLINK, GREEN, MAGENTA;
};

// Each colour variable with its name, in the order the colour file's fields
// are read (the colour file names a variable's field "X" + its name).
struct ColourVariableName {
  const char* name;
  std::string ColourVariables::*member;
};

inline constexpr std::array<ColourVariableName, 18> kColourVariableNames{{
    {"INVERSE", &ColourVariables::INVERSE},     {"BINVERSE", &ColourVariables::BINVERSE},
    {"BINVERSE2", &ColourVariables::BINVERSE2}, {"INVERSE1", &ColourVariables::INVERSE1},
    {"INVERSE2", &ColourVariables::INVERSE2},   {"YELLOW", &ColourVariables::YELLOW},
    {"CYAN", &ColourVariables::CYAN},           {"RED", &ColourVariables::RED},
    {"BLUE", &ColourVariables::BLUE},           {"WHITE", &ColourVariables::WHITE},
    {"RBLINK", &ColourVariables::RBLINK},       {"WBLINK", &ColourVariables::WBLINK},
    {"MBLINK", &ColourVariables::MBLINK},       {"GBLINK", &ColourVariables::GBLINK},
    {"YBLINK", &ColourVariables::YBLINK},       {"CBLINK", &ColourVariables::CBLINK},
    {"GREEN", &ColourVariables::GREEN},         {"MAGENTA", &ColourVariables::MAGENTA},
}};

}  // namespace varn

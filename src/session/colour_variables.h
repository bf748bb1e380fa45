// The 18 colour variables: each holds a colour specification; every screen
// sets its colour by naming one just before writing.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "suite/colour_file.h"

namespace varn {

struct ColourVariables {
  std::string INVERSE, BINVERSE, BINVERSE2, INVERSE1, INVERSE2, YELLOW, CYAN, RED, BLUE, WHITE,
      RBLINK, WBLINK, MBLINK, GBLINK, YBLINK, CBLINK, GREEN, MAGENTA;
};

// Each colour variable with its name: the colour file's roles
// (suite/colour_file.h), in the order its fields are read.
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

// Returns true iff the variables are the colour file's roles, in its order.
constexpr bool colour_variables_follow_the_colour_file() {
  for (size_t i = 0; i < kColourRoles.size(); ++i) {
    if (std::string_view(kColourVariableNames[i].name) != kColourRoles[i]) return false;
  }
  return true;
}
static_assert(kColourVariableNames.size() == kColourRoles.size() && colour_variables_follow_the_colour_file());

}  // namespace varn

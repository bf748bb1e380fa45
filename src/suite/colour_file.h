// The suite's colour file COLORSET.DAT, in the current directory when an
// installation has one: a DBF table whose first record gives the colour of
// each of the 18 colour roles the suite's screens name before they write.
// Role R's colour is the text field "X" + R, a colour specification such as
// "W+/B,n/w,n/w,,n/w"; a field of another type leaves the role its default.
// The roles, in the order the programs read them:
//
//   INVERSE BINVERSE BINVERSE2 INVERSE1 INVERSE2 YELLOW CYAN RED BLUE WHITE
//   RBLINK WBLINK MBLINK GBLINK YBLINK CBLINK GREEN MAGENTA
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace varn {

inline constexpr std::string_view kColourFileName = "COLORSET.DAT";

inline constexpr std::array<std::string_view, 18> kColourRoles = {
    "INVERSE", "BINVERSE", "BINVERSE2", "INVERSE1", "INVERSE2", "YELLOW", "CYAN",    "RED",    "BLUE",
    "WHITE",   "RBLINK",   "WBLINK",    "MBLINK",   "GBLINK",   "YBLINK", "CBLINK", "GREEN", "MAGENTA",
};

// The colour file's field that holds a role's colour: "X" + role.
inline std::string colour_field_name(std::string_view role) { return "X" + std::string(role); }

}  // namespace varn

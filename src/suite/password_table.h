// The password table of a module, VARNPAS.CFG in the module's directory: a
// DBF table of eight fields, records in the order they were appended, no
// index. Other modules of the suite read it to let their users in, so the
// layout below is a stored format.
//
//   #  field     type  width
//   1  NAME      C     30   the user's name; master records begin with MASTER
//   2  PASSWORD  C      7   the password as IN_CRYPT scrambles it
//   3  DATE      D      8   the day the record was made
//   4  LASTDATE  D      8
//   5  LASTTIME  C      8   hh:mm:ss
//   6  PROGRAM   C      8   a module directory without backslashes, or blank
//   7  EXCLUDE   C     20   a list of numbers such as "6,7"
//   8  COMMENT   C     40
//
// Header 290 bytes (32 + 8 x 32 + 2), records 130 bytes.
#pragma once

#include <array>
#include <string_view>

namespace varn {

// The table's file name, put after the module directory.
inline constexpr std::string_view kPasswordTableName = "varnpas.cfg";
// The structure table from which a new password table is made, as errors
// name it: each station makes its own under a temporary name of its own
// (VS??????.$$T) in the current directory, only while the table is being
// created.
inline constexpr std::string_view kPasswordStructureName = "VARNPAS.$$$";

struct PasswordField {
  std::string_view name;
  char type;  // 'C' or 'D'
  int length;
};

inline constexpr std::array<PasswordField, 8> kPasswordFields = {{
    {"NAME", 'C', 30},
    {"PASSWORD", 'C', 7},
    {"DATE", 'D', 8},
    {"LASTDATE", 'D', 8},
    {"LASTTIME", 'C', 8},
    {"PROGRAM", 'C', 8},
    {"EXCLUDE", 'C', 20},
    {"COMMENT", 'C', 40},
}};

inline constexpr int kPasswordWidth = 7;
inline constexpr int kNameWidth = 30;
inline constexpr int kProgramWidth = 8;
inline constexpr int kExcludeWidth = 20;
inline constexpr int kCommentWidth = 40;

inline constexpr std::string_view kMasterName = "MASTER";

// Returns true iff name (as stored, blank-padded) names a master record: it
// is at least as long as "MASTER" and begins with it, letter case counting.
// So "MASTER", "MASTERS" and "MASTER 2" are masters; "master" and "MAST" are not.
inline bool names_master(std::string_view name) {
  return name.size() >= kMasterName.size() && name.substr(0, kMasterName.size()) == kMasterName;
}

}  // namespace varn

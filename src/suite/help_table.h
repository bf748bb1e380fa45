// The suite's shared help table VARNHELP.DBF (notes in VARNHELP.DBT, index
// VARNHELP.NTX), in \VARN\ or else in the current directory: one record per
// help context of every module, found by its 30-character key, the
// module, the routine and the variable side by side. Every module of the
// suite reads and adds to it, so the layout below is a stored format.
//
//   #  field      type  width
//   1  MODULE     C     10   the module (its VARN.DAT setting without E_)
//   2  CALLPRG    C     10   the routine that waited
//   3  HELPVAR    C     10   the variable it read, or blank
//   4  HELP_NOTE  M     10   the note: a block number of the memo file
//   5  LASTDATE   D      8   the day the note was last saved
//   6  LASTUSER   C     30   who saved it (a password table's NAME)
//
// Records 79 bytes (the deletion byte and 78).
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/field.h"
#include "suite/password_table.h"

namespace varn {

// The table's names without extension (.DBF, .DBT and .NTX follow): the
// suite's copy in \VARN\, else one in the current directory.
inline constexpr const char* kHelpTableHome = "\\VARN\\VARNHELP";
inline constexpr const char* kHelpTableLocal = "VARNHELP";
// The index's key expression, and the width of each of the key's parts.
inline constexpr const char* kHelpIndexKey = "MODULE+CALLPRG+HELPVAR";
inline constexpr int kHelpKeyPartWidth = 10;
inline constexpr int kHelpKeyWidth = 3 * kHelpKeyPartWidth;

struct HelpField {
  std::string_view name;
  db::FieldType type;
  int length;
};

inline constexpr std::array<HelpField, 6> kHelpFields = {{
    {"MODULE", db::FieldType::character, kHelpKeyPartWidth},
    {"CALLPRG", db::FieldType::character, kHelpKeyPartWidth},
    {"HELPVAR", db::FieldType::character, kHelpKeyPartWidth},
    {"HELP_NOTE", db::FieldType::memo, 10},
    {"LASTDATE", db::FieldType::date, 8},
    {"LASTUSER", db::FieldType::character, kNameWidth},
}};

// The fields as the table engine creates a table of them.
std::vector<db::FieldSpec> help_table_structure();

// The 30-character help key: module, routine and variable, each blank-padded
// or cut to 10.
std::string help_key(std::string_view module, std::string_view routine, std::string_view variable);

}  // namespace varn

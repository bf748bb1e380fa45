/*
 * Holds what varnpas needs of each field in the password and help tables as two constant lists,
 * and compares a checked table with such a list. Each need carries the words for its own
 * consequences, and check_fields joins them to the name, type or width it found. A need gives at
 * most one finding, the first that applies of missing, wrong type and wrong width. The order of a
 * list matters, because vital counts from its front.
 */
#include "check/table_fields.h"

#include <array>

#include "suite/help_table.h"
#include "suite/password_table.h"

namespace varn::check {

namespace {

using db::FieldType;

// These texts end a sentence that check_fields begins, so they have no capital and no full stop:
// "no field NAME: nobody can sign in to the module".
constexpr const char* kNoSignIn = "nobody can sign in to the module";
constexpr const char* kFormFails = "adding or changing a user ends on the error screen";

// The password table's eight fields (suite/password_table.h holds the
// layout the program creates).
constexpr std::array<FieldNeed, 8> kPasswordFields{{
    {"NAME", FieldType::character, kNameWidth, false, Severity::error, kNoSignIn,
     "a user's name is cut when it is stored, so a longer name typed at the prompt never matches"},
    {"PASSWORD", FieldType::character, kPasswordWidth, false, Severity::error, kNoSignIn,
     "a scrambled password is cut when it is stored, so that user can never sign in"},
    {"DATE", FieldType::date, 8, false, Severity::error, kFormFails, ""},
    {"LASTDATE", FieldType::date, 8, false, Severity::error, kFormFails, ""},
    {"LASTTIME", FieldType::character, 8, false, Severity::warning, kFormFails, "the time is cut when it is stored"},
    {"PROGRAM", FieldType::character, kProgramWidth, false, Severity::warning, kFormFails,
     "the program is cut when it is stored"},
    {"EXCLUDE", FieldType::character, kExcludeWidth, false, Severity::warning, kFormFails,
     "the exclude list is cut when it is stored"},
    {"COMMENT", FieldType::character, kCommentWidth, false, Severity::warning, kFormFails,
     "the comment is cut when it is stored"},
}};

constexpr const char* kKeyPart =
    "the help key's parts are 10 characters each, so every F1 adds a new record and saved notes are never found "
    "again";
constexpr const char* kNoHelp = "F1 ends on the error screen";

// What each of the help table's fields (suite/help_table.h) is needed for.
constexpr FieldNeed help_need(const HelpField& field, bool exact, Severity narrow_severity, const char* missing,
                              const char* narrow) {
  // FieldNeed keeps a bare pointer that is read up to its null, so the names in kHelpFields must
  // be null-terminated and must outlive the list.
  return {field.name.data(), field.type, field.length, exact, narrow_severity, missing, narrow};
}

constexpr std::array<FieldNeed, 6> kHelpNeeds{{
    help_need(kHelpFields[0], true, Severity::error, kNoHelp, kKeyPart),
    help_need(kHelpFields[1], true, Severity::error, kNoHelp, kKeyPart),
    help_need(kHelpFields[2], true, Severity::error, kNoHelp, kKeyPart),
    help_need(kHelpFields[3], false, Severity::error, kNoHelp, ""),
    help_need(kHelpFields[4], false, Severity::error, "the first note saved ends on the error screen", ""),
    help_need(kHelpFields[5], false, Severity::warning, "the first note saved ends on the error screen",
              "the name of the user who saved a note is cut"),
}};

const char* type_name(FieldType t) {
  switch (t) {
    case FieldType::character: return "text (C)";
    case FieldType::date: return "date (D)";
    case FieldType::numeric: return "numeric (N)";
    case FieldType::logical: return "logical (L)";
    case FieldType::memo: return "memo (M)";
  }
  return "?";
}

}  // namespace

std::span<const FieldNeed> password_table_fields() { return kPasswordFields; }
std::span<const FieldNeed> help_table_fields() { return kHelpNeeds; }

bool check_fields(const CheckedTable& table, std::span<const FieldNeed> needs, size_t vital,
                  const std::string& kind, Findings& findings) {
  bool usable = true;
  for (size_t i = 0; i < needs.size(); ++i) {
    const FieldNeed& need = needs[i];
    const int index = table.field(need.name);
    std::string problem;
    // Only a width problem takes the need's own severity; a missing field or a wrong type stays an
    // error even where narrow_severity is a warning.
    Severity severity = Severity::error;
    if (index < 0) {
      problem = std::string("no field ") + need.name + ": " + need.missing;
      // With vital 2 on the password list, a missing PASSWORD makes the result false, while a
      // missing COMMENT adds a finding and leaves it true.
      if (i < vital) usable = false;
    } else {
      const db::FieldSpec& spec = table.shape.header.fields[static_cast<size_t>(index)].spec;
      if (spec.type != need.type) {
        problem = std::string("the field ") + need.name + " is " + type_name(spec.type) + ", not " +
                  type_name(need.type) + ": " + need.missing;
        if (i < vital) usable = false;
      } else if (need.type == FieldType::character &&
                 (need.exact ? spec.length != need.width : spec.length < need.width)) {
        // Only text fields get here. A LASTTIME of 5 characters against 8 is reported as cut and
        // one of 12 passes, but an exact need of 10 refuses both 8 and 12. A wrong width never
        // makes the result false.
        severity = need.narrow_severity;
        problem = std::string("the field ") + need.name + " is " + std::to_string(spec.length) +
                  " characters wide, varnpas " + (need.exact ? "needs exactly " : "writes ") +
                  std::to_string(need.width) + ": " + need.narrow;
      }
    }
    if (problem.empty()) continue;
    findings.add({table.file, kind, severity, problem});
  }
  return usable;
}

}  // namespace varn::check

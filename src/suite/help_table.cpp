#include "suite/help_table.h"

#include "platform/values/ascii_text.h"

namespace varn {

std::vector<db::FieldSpec> help_table_structure() {
  std::vector<db::FieldSpec> fields;
  for (const HelpField& f : kHelpFields) fields.push_back({std::string(f.name), f.type, f.length, 0});
  return fields;
}

std::string help_key(std::string_view module, std::string_view routine, std::string_view variable) {
  return padded(module, kHelpKeyPartWidth) + padded(routine, kHelpKeyPartWidth) +
         padded(variable, kHelpKeyPartWidth);
}

}  // namespace varn

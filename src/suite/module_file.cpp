#include "suite/module_file.h"

#include "platform/values/ascii_text.h"

namespace varn {

namespace {

bool known_type(char type) { return type == 'C' || type == 'N' || type == 'D' || type == 'L'; }

}  // namespace

const std::array<SuiteModuleEntry, kSuiteModules>& suite_modules() {
  static constexpr std::array<SuiteModuleEntry, kSuiteModules> kTable{{
      {"VARN Menu", "E_VARNMENU", "\\VARN\\"},
      {"Inventory, Purchasing, Receiving", "E_VARNINV", "\\VARNINV\\"},
      {"POS, Point of Sale", "E_VARNPOS", "\\VARNPOS\\"},
      {"Time & Billing", "E_VARNTB", "\\VARNTB\\"},
      {"AR, Accounts Receivable", "E_VARNAR", "\\VARNAR\\"},
      {"AP, Accounts Payable", "E_VARNAP", "\\VARNAP\\"},
      {"GL, General Ledger", "E_VARNGL", "\\VARNGL\\"},
      {"Look Up VARN Databases", "E_VARNLU", "\\VARNLU\\"},
      {"Payroll", "E_VARNPAY", "\\VARNPAY\\"},
      {"Quotes", "E_VARNQUO", "\\VARNQUO\\"},
      {"Back Orders", "E_VARNBO", "\\VARNBO\\"},
      {"MRP, Materials Requirement Planning", "E_VARNMRP", "\\VARNMRP\\"},
      {"Price Books, Lists", "E_VARNPB", "\\VARNPB\\"},
      {"Bar Codes", "E_VARNBAR", "\\VARNBAR\\"},
      {"Index", "E_VARNX", "\\VARNX\\"},
      {"End of Period, Physical Inventory", "E_VARNEOP", "\\VARNEOP\\"},
      {"Smart Reports & Routines", "E_VARNRPT", "\\VARNRPT\\"},
      {"Graphic Reports", "E_VARNGR", "\\VARNGR\\"},
      {"Sales Contacts", "E_VARNCON", "\\VARNCON\\"},
      {"Membership", "E_VARNMEM", "\\VARNMEM\\"},
      {"Order Entry", "E_VARNORD", "\\VARNORD\\"},
      {"Shipping Log", "E_VARNLOG", "\\VARNLOG\\"},
  }};
  return kTable;
}

std::string variable_name(std::string_view stored) {
  std::string name;
  for (char c : stored) {
    if (c == '\0' || c == ' ' || name.size() == 10) break;
    name += ascii_upper(c);
  }
  return name;
}

MemoryVariable text_variable(const char* name, std::string value) {
  MemoryVariable v;
  v.name = name;
  v.value = std::move(value);
  v.type = 'C';
  return v;
}

ModuleFileContents decode_module_file(std::span<const uint8_t> bytes) {
  ModuleFileContents contents;
  for (int i = 0; i < kSuiteModules; ++i)
    contents.settings[i] =
        text_variable(suite_modules()[i].setting, suite_modules()[i].default_directory);
  if (bytes.size() < 32) {
    contents.damage = Status::corruption("shorter than one entry", std::string(kModuleFileName));
    return contents;
  }
  VariableFile file = decode_variable_file(bytes);
  for (MemoryVariable& v : file.entries) {
    // Entries of a type the suite's programs cannot write back have no effect.
    if (!known_type(v.type)) continue;
    v.name = variable_name(v.name);
    bool directory_setting = false;
    for (int i = 0; i < kSuiteModules; ++i) {
      if (v.name == suite_modules()[i].setting) {
        contents.settings[i] = v;
        directory_setting = true;
        break;
      }
    }
    if (!directory_setting && v.name.rfind("E_", 0) == 0) contents.extras[v.name] = v;
  }
  contents.damage = std::move(file.damage);
  return contents;
}

bool module_named(std::string_view name, std::string_view setting, std::string_view directory) {
  const std::string n = ascii_upper(std::string(name));
  if (n == setting || "E_" + n == setting) return true;
  std::string dir = ascii_upper(std::string(directory));
  while (!dir.empty() && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
  const size_t cut = dir.find_last_of("\\/:");
  return !dir.empty() && dir.substr(cut == std::string::npos ? 0 : cut + 1) == n;
}

}  // namespace varn

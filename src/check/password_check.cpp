#include "check/password_check.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "check/duplicate_hashes.h"
#include "check/fast_hash.h"
#include "check/password_audit.h"
#include "check/record_blocks.h"
#include "check/table_check.h"
#include "check/table_fields.h"
#include "platform/values/ascii_text.h"
#include "suite/password_rules.h"
#include "suite/password_scrambling.h"
#include "suite/password_table.h"
#include "suite/shown_text.h"

namespace varn::check {

namespace {

// The hash of a trimmed user name (leading and trailing blanks are not
// part of the name the prompt compares).
uint64_t name_hash(std::string_view name) { return bytes_hash(name.data(), name.size()); }

void check_one(const CheckedFile& file, const Settings& settings, Findings& findings) {
  const TableRole role{"password-table", "the table", {"NAME", "PASSWORD"}};
  std::optional<CheckedTable> t = check_table(file, role, findings);
  if (!t) return;
  // NAME and PASSWORD come first: without them nothing more is checked.
  if (!check_fields(*t, password_table_fields(), 2, role.kind, findings)) return;
  const int name_field = t->field("NAME");
  const int password_field = t->field("PASSWORD");

  const db::FieldLayout& name_layout = t->shape.header.fields[name_field];
  const db::FieldLayout& password_layout = t->shape.header.fields[password_field];
  const size_t name_at = static_cast<size_t>(name_layout.offset), name_length = name_layout.spec.length;
  const uint32_t records = t->readable_records();
  const unsigned parts = record_parts(records);
  struct Part {
    bool any_master = false, matchable_master = false;
  };
  std::vector<Part> results(parts);
  // Each part makes its own sets, in its own thread: the making is
  // mostly the memory's first touch, megabytes of it.
  std::vector<std::optional<DuplicateHashes>> part_names(parts);
  std::vector<std::optional<PasswordAudit>> part_audits(parts);
  const Status scanned = in_parts(records, parts, [&](unsigned part, uint32_t first, uint32_t last) {
    Part& r = results[part];
    DuplicateHashes& hashes = part_names[part].emplace(records / parts + 1);
    PasswordAudit& audit = part_audits[part].emplace(settings, parts);
    return for_each_record(*t->table, first, last, records, [&](const char* record, uint32_t recno) {
      const std::string_view name(record + name_at, name_length);
      audit.add(recno, name, std::string_view(record + password_layout.offset, password_layout.spec.length));
      if (names_master(name)) {
        r.any_master = true;
        r.matchable_master = r.matchable_master ||
                             stored_password_matchable(std::string_view(record + password_layout.offset,
                                                                        password_layout.spec.length));
      }
      const std::string_view user = trim_blanks(name);
      if (!user.empty()) hashes.add(name_hash(user));
    });
  });
  if (!scanned) {
    findings.add({file, "password-table", Severity::error, "cannot be read: " + t->told(scanned)});
    return;
  }
  std::vector<DuplicateHashes> names;
  std::vector<PasswordAudit> audits;
  bool any_master = false, matchable_master = false;
  for (unsigned part = 0; part < parts; ++part) {
    names.push_back(std::move(*part_names[part]));
    audits.push_back(std::move(*part_audits[part]));
    any_master = any_master || results[part].any_master;
    matchable_master = matchable_master || results[part].matchable_master;
  }
  if (!matchable_master) {
    findings.add({file, "no-master", Severity::error,
                  any_master ? "no master record's password can be matched at the prompt: nobody can "
                               "sign in to the module"
                             : "no master record: nobody can sign in to the module"});
  }
  // The names stored more than once, by hash; a second pass names the first.
  const std::vector<uint64_t> twice = DuplicateHashes::repeated(names, parts);
  const size_t repeated = twice.size();
  if (repeated > 0) {
    std::string first;
    (void)t->table->scan(1, t->readable_records(), [&](const db::RecordView& r) {
      const std::string_view user = trim_blanks(r.raw(name_field));
      if (user.empty() || !std::binary_search(twice.begin(), twice.end(), name_hash(user))) return false;
      first = std::string(user);
      return true;
    });
    findings.add({file, "duplicate-user", Severity::warning,
                  std::to_string(repeated) + (repeated == 1 ? " user name is" : " user names are") +
                      " stored more than once (the first: \"" + table_text(first) + "\")"});
  }
  PasswordAudit::report(audits, *t->table, name_field, password_field, file, findings);
}

}  // namespace

bool stored_password_matchable(std::string_view stored) {
  // The prompt compares the trimmed field with IN_CRYPT of the typed
  // password; DE_CRYPT gives the one password that scrambles to it, which
  // must survive IN_CRYPT's own trimming and the record form's rule.
  const std::string_view scrambled = trim_blanks(stored);
  if (scrambled.empty()) return false;
  const std::string typed = unscramble_password(scrambled);
  return trim_blanks(typed) == typed && password_refusal(typed).empty() &&
         scramble_password(typed) == scrambled;
}

void check_password_tables(const Suite& suite, Findings& findings) {
  for (const SuiteModule& m : suite.modules) {
    if (m.directory.empty()) continue;
    check_one(suite.file(m.directory + "VARNPAS.CFG"), suite.settings, findings);
  }
}

}  // namespace varn::check

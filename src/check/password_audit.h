// PasswordAudit: warnings (kind "weak-password") about passwords that let
// anyone in, in a module's VARNPAS.CFG:
//   - a master record that still signs in with the settings' default master
//     password (master_password), as a new table is made;
//   - the sample user (sample_user) still there with one of the sample
//     passwords (sample_password_1, sample_password_2);
//   - users whose password is blank, or is their name (letter case aside);
//   - passwords shared by several users of the module (a count only).
// Passwords are stored scrambled, not enciphered (suite/password_scrambling.h),
// so the audit can read them back, as anyone who can read the table can. No
// password, scrambled or not, is ever put in a finding. Records marked
// deleted count: they still sign in.
//
// The audit rides on the password table's own scan (password_check.cpp):
// one audit for each part of the table read side by side, fed that part's
// records in order, then report() over the parts in record order. Memory
// stays bounded whatever the table's size: each part keeps at most its
// share of most_slots passwords, and a table of more different passwords
// than that is counted again in passes over it, each over a share of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "check/finding.h"
#include "platform/db/dbf_table.h"
#include "platform/settings/settings.h"

namespace varn::check {

// How many passwords the audit of one table may hold, in slots of 16 bytes
// (half of them used at most).
inline constexpr size_t kAuditSlots = size_t{1} << 19;

class SharedPasswords;

class PasswordAudit {
 public:
  // One audit of parts audits of a table; most_slots is the whole table's
  // (a power of two).
  PasswordAudit(const Settings& settings, unsigned parts, size_t most_slots = kAuditSlots);
  PasswordAudit(PasswordAudit&&) noexcept;
  ~PasswordAudit();

  // A record: its NAME and PASSWORD fields as stored.
  void add(uint32_t recno, std::string_view name, std::string_view password);

  // The findings of a table whose parts the audits saw, in record order.
  // table is read again (fields name_field and password_field) only when
  // the passwords were too many to hold.
  static void report(std::vector<PasswordAudit>& parts, const db::DbfTable& table, int name_field,
                     int password_field, const CheckedFile& file, Findings& findings);

 private:
  // A count of records with the first of them, for a finding.
  struct Tally {
    uint64_t count = 0;
    uint32_t first = 0;
    std::string first_name;
    void add(uint32_t recno, std::string_view name);
    void take(const Tally& later);
  };

  const Settings* settings_;
  std::string default_master_, sample_1_, sample_2_;  // scrambled, as stored
  size_t most_slots_;
  std::unique_ptr<SharedPasswords> shared_;
  bool full_ = false;
  Tally master_, sample_, blank_, named_;
};

}  // namespace varn::check

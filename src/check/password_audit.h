// audit_passwords: warnings (kind "weak-password") about passwords that let
// anyone in, in each selected module's VARNPAS.CFG:
//   - a master record that still signs in with the settings' default master
//     password (master_password), as a new table is made;
//   - the sample user (sample_user) still there with one of the sample
//     passwords (sample_password_1, sample_password_2);
//   - users whose password is blank, or is their name (letter case aside);
//   - passwords shared by several users of the module (a count only).
// Passwords are stored scrambled, not enciphered (suite/password_scrambling.h),
// so the audit can read them back, as anyone who can read the table can. No
// password, scrambled or not, is ever put in a finding. Records marked
// deleted count: they still sign in. A table that is no regular file of the
// suite (OpenedFile), or that cannot be read, is left to the table checks. Memory stays bounded
// whatever the table's size: the passwords of a table of very many
// different passwords are counted in several passes, each over a share of
// them.
#pragma once

#include <cstddef>

#include "check/finding.h"
#include "check/suite.h"

namespace varn::check {

// most_slots: how many passwords one pass may hold (in slots of 16 bytes,
// half of them used at most); tests make it small to count in many passes.
inline constexpr size_t kAuditSlots = size_t{1} << 20;
void audit_passwords(const Suite& suite, Findings& findings, size_t most_slots = kAuditSlots);

}  // namespace varn::check

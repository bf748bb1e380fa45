#include "check/password_audit.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "check/fast_hash.h"
#include "check/record_blocks.h"
#include "platform/values/ascii_text.h"
#include "suite/password_scrambling.h"
#include "suite/password_table.h"
#include "suite/shown_text.h"

namespace varn::check {

namespace {

constexpr const char* kKind = "weak-password";

// A stored password, trimmed, as one word: its bytes and its length in the
// top byte (0 for a blank one). Equal words are equal passwords, since
// scrambling maps each password to one stored form.
uint64_t password_word(std::string_view stored) {
  const std::string_view s = trim_blanks(stored);
  if (s.empty() || s.size() > 7) return 0;
  // Byte by byte, not a memcpy of a varying length: that is a library call,
  // and reading its bytes back as a word stalls.
  uint64_t w = 0;
  for (size_t i = 0; i < s.size(); ++i) w |= uint64_t{static_cast<unsigned char>(s[i])} << (8 * i);
  return w | (uint64_t{s.size()} << 56);
}

}  // namespace

// Which passwords more than one user holds: an open-addressing table from
// a password word to the hash of the first name seen with it and a mark for
// "seen with another name". It grows up to most_slots; a table with more
// different passwords than that holds is counted in passes, each over the
// passwords whose word falls in its share (pass of passes).
class SharedPasswords {
 public:
  // Pre: most_slots is a power of two.
  SharedPasswords(unsigned pass, unsigned passes, size_t most_slots)
      : pass_(pass),
        passes_(passes),
        most_slots_(most_slots),
        slots_(std::min<size_t>(1024, most_slots)) {}

  // Takes what another part's table holds. False when this one is full.
  bool absorb(const SharedPasswords& other) {
    for (const Slot& s : other.slots_) {
      if (s.password == 0) continue;
      if (!add(s.password, s.name)) return false;
      // Shared there is shared here, whatever names this part saw.
      if ((s.name & kShared) != 0) mark_shared(s.password);
    }
    return true;
  }

  // False when the table is full: the passes must be more.
  bool add(uint64_t password, uint64_t name_hash) {
    // passes_ is a power of two (1, 16, 256, ...): a mask, not a division,
    // which would cost more than the rest of a record's audit.
    if (password == 0 || (share(password) & (passes_ - 1)) != pass_) return true;
    const uint64_t name = name_hash & ~kShared;
    for (size_t i = slot_of(password);; i = (i + 1) & (slots_.size() - 1)) {
      Slot& s = slots_[i];
      if (s.password == password) {
        if ((s.name & ~kShared) != name && (s.name & kShared) == 0) {
          s.name |= kShared;
          ++shared_;
        }
        return true;
      }
      if (s.password == 0) {
        s = {password, name};
        if (++used_ * 2 > slots_.size()) return grow();
        return true;
      }
    }
  }
  uint64_t shared() const { return shared_; }

 private:
  void mark_shared(uint64_t password) {
    for (size_t i = slot_of(password);; i = (i + 1) & (slots_.size() - 1)) {
      Slot& s = slots_[i];
      if (s.password != password) continue;
      if ((s.name & kShared) == 0) {
        s.name |= kShared;
        ++shared_;
      }
      return;
    }
  }

  struct Slot {
    uint64_t password = 0, name = 0;
  };
  static constexpr uint64_t kShared = uint64_t{1} << 63;
  static uint64_t share(uint64_t w) { return (w * 0x9E3779B97F4A7C15ull) >> 40; }
  size_t slot_of(uint64_t w) const {
    return static_cast<size_t>((w * 0xC2B2AE3D27D4EB4Full) >> 20) & (slots_.size() - 1);
  }
  bool grow() {
    if (slots_.size() * 2 > most_slots_) return false;
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    for (const Slot& s : old) {
      if (s.password == 0) continue;
      size_t i = slot_of(s.password);
      while (slots_[i].password != 0) i = (i + 1) & (slots_.size() - 1);
      slots_[i] = s;
    }
    return true;
  }

  unsigned pass_, passes_;
  size_t most_slots_;
  std::vector<Slot> slots_;
  size_t used_ = 0;
  uint64_t shared_ = 0;
};

namespace {

std::string users(uint64_t n) { return std::to_string(n) + (n == 1 ? " user" : " users"); }

bool same_letters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  return true;
}

}  // namespace

void PasswordAudit::Tally::add(uint32_t recno, std::string_view name) {
  if (count++ == 0) {
    first = recno;
    first_name = std::string(name);
  }
}

void PasswordAudit::Tally::take(const Tally& later) {
  if (count == 0) {
    first = later.first;
    first_name = later.first_name;
  }
  count += later.count;
}

namespace {

// The slots of one part's table: its share of the whole, a power of two.
size_t part_slots(size_t most_slots, unsigned parts) {
  const size_t share = most_slots / std::max(1u, parts);
  size_t slots = 16;
  while (slots * 2 <= share) slots *= 2;
  return slots;
}

}  // namespace

PasswordAudit::PasswordAudit(const Settings& settings, unsigned parts, size_t most_slots)
    : settings_(&settings),
      default_master_(scramble_password(settings.master_password)),
      sample_1_(scramble_password(settings.sample_password_1)),
      sample_2_(scramble_password(settings.sample_password_2)),
      most_slots_(most_slots),
      shared_(std::make_unique<SharedPasswords>(0, 1, part_slots(most_slots, parts))) {}

PasswordAudit::PasswordAudit(PasswordAudit&&) noexcept = default;
PasswordAudit::~PasswordAudit() = default;

void PasswordAudit::add(uint32_t recno, std::string_view name, std::string_view password) {
  const std::string_view user = trim_blanks(name);
  const std::string_view stored = trim_blanks(password);
  if (!full_ && !shared_->add(password_word(stored), bytes_hash(user.data(), user.size())))
    full_ = true;
  // The prompt and the modules compare the trimmed stored form with the
  // scrambled typed password: equal stored forms sign in alike.
  if (stored.empty()) {
    blank_.add(recno, user);
    return;
  }
  if (stored == default_master_ && names_master(name)) master_.add(recno, user);
  if ((stored == sample_1_ || stored == sample_2_) && user == settings_->sample_user)
    sample_.add(recno, user);
  if (stored.size() == user.size() && same_letters(unscramble_password(stored), user))
    named_.add(recno, user);
}

namespace {

// The passwords shared by several users, counted over the whole table in
// passes, each holding at most most_slots passwords; passes at least first.
// nullopt when the table cannot be read.
std::optional<uint64_t> count_shared_in_passes(const db::DbfTable& table, int name_field,
                                               int password_field, size_t most_slots,
                                               unsigned passes) {
  const db::FieldLayout& name = table.fields()[name_field];
  const db::FieldLayout& password = table.fields()[password_field];
  uint64_t shared_passwords = 0;
  for (unsigned pass = 0; pass < passes;) {
    SharedPasswords shared(pass, passes, most_slots);
    bool full = false;
    const uint32_t count = table.record_count();
    const Status read = for_each_record(table, 1, count, count, [&](const char* record, uint32_t) {
      if (full) return;
      const std::string_view user =
          trim_blanks(std::string_view(record + name.offset, name.spec.length));
      const std::string_view stored =
          trim_blanks(std::string_view(record + password.offset, password.spec.length));
      full = !shared.add(password_word(stored), bytes_hash(user.data(), user.size()));
    });
    if (!read) return std::nullopt;
    if (full) {
      passes *= 8;
      pass = 0;
      shared_passwords = 0;
      continue;
    }
    shared_passwords += shared.shared();
    ++pass;
  }
  return shared_passwords;
}

}  // namespace

void PasswordAudit::report(std::vector<PasswordAudit>& parts, const db::DbfTable& table,
                           int name_field, int password_field, const CheckedFile& file,
                           Findings& findings) {
  if (parts.empty()) return;
  const Settings& settings = *parts.front().settings_;
  const size_t most_slots = parts.front().most_slots_;
  Tally master, sample, blank, named;
  SharedPasswords all(0, 1, most_slots);
  bool full = false;
  for (PasswordAudit& part : parts) {
    master.take(part.master_);
    sample.take(part.sample_);
    blank.take(part.blank_);
    named.take(part.named_);
    full = full || part.full_ || !all.absorb(*part.shared_);
    part.shared_.reset();
  }
  std::optional<uint64_t> shared_passwords = all.shared();
  if (full) {
    all = SharedPasswords(0, 1, 16);
    shared_passwords = count_shared_in_passes(table, name_field, password_field, most_slots, 8);
  }

  auto warn = [&](const std::string& message) {
    findings.add({file, kKind, Severity::warning, message});
  };
  auto first = [](const Tally& t) {
    return "record " + std::to_string(t.first) + ", \"" + table_text(t.first_name) + "\"";
  };
  if (master.count > 0) {
    warn(master.count == 1
             ? "the master record (" + first(master) +
                   ") still signs in with the default master password of the settings "
                   "(master_password)"
             : std::to_string(master.count) + " master records (the first: " + first(master) +
                   ") still sign in with the default master password of the settings "
                   "(master_password)");
  }
  if (sample.count > 0) {
    warn("the sample user \"" + table_text(settings.sample_user) +
         "\" (sample_user) is still there with a sample password (" + std::to_string(sample.count) +
         (sample.count == 1 ? " record, " : " records, the first: ") + "record " +
         std::to_string(sample.first) + ")");
  }
  if (blank.count > 0)
    warn(users(blank.count) + " with a blank password (the first: " + first(blank) + ")");
  if (named.count > 0)
    warn(users(named.count) + " whose password is their name (the first: " + first(named) + ")");
  if (shared_passwords && *shared_passwords > 0) {
    warn(std::to_string(*shared_passwords) +
         (*shared_passwords == 1 ? " password is" : " passwords are each") +
         " shared by several users");
  }
}

}  // namespace varn::check

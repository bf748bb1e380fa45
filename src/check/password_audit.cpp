#include "check/password_audit.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "check/fast_hash.h"
#include "check/opened_file.h"
#include "platform/db/dbf_table.h"
#include "platform/values/ascii_text.h"
#include "suite/password_scrambling.h"
#include "suite/password_table.h"

namespace varn::check {

namespace {

constexpr const char* kKind = "weak-password";

// A stored password, trimmed, as one word: its bytes and its length in the
// top byte (0 for a blank one). Equal words are equal passwords, since
// scrambling maps each password to one stored form.
uint64_t password_word(std::string_view stored) {
  const std::string_view s = trim_blanks(stored);
  if (s.empty() || s.size() > 7) return 0;
  uint64_t w = 0;
  std::memcpy(&w, s.data(), s.size());
  return w | (uint64_t{s.size()} << 56);
}

// Which passwords more than one user holds: an open-addressing table from
// a password word to the hash of the first name seen with it and a mark for
// "seen with another name". It grows up to most_slots; a table with more
// different passwords than that holds is counted in passes, each over the
// passwords whose word falls in its share (pass of passes).
class SharedPasswords {
 public:
  SharedPasswords(unsigned pass, unsigned passes, size_t most_slots)
      : pass_(pass),
        passes_(passes),
        most_slots_(most_slots),
        slots_(std::min<size_t>(1024, most_slots)) {}

  // False when the table is full: the passes must be more.
  bool add(uint64_t password, uint64_t name_hash) {
    if (password == 0 || share(password) % passes_ != pass_) return true;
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

// A count of records with the first of them, for a finding.
struct Tally {
  uint64_t count = 0;
  uint32_t first = 0;
  std::string first_name;
  void add(uint32_t recno, std::string_view name) {
    if (count++ == 0) {
      first = recno;
      first_name = std::string(name);
    }
  }
  std::string first_text() const {
    return "record " + std::to_string(first) + ", \"" + first_name + "\"";
  }
};

std::string users(uint64_t n) { return std::to_string(n) + (n == 1 ? " user" : " users"); }

bool same_letters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  return true;
}

void audit_one(const Suite& suite, const CheckedFile& file, Findings& findings, size_t most_slots) {
  // Only a regular file of the suite, reached as the table checks reach it
  // (never through a link the stations refuse).
  const OpenedFile file_opened = OpenedFile::open(file);
  if (!file_opened.regular()) return;
  auto opened = db::DbfTable::open_for_reading(file_opened.path());
  if (!opened) return;
  const db::DbfTable& table = **opened;
  int name_field = -1, password_field = -1;
  for (size_t i = 0; i < table.fields().size(); ++i) {
    const db::FieldSpec& f = table.fields()[i].spec;
    if (f.type != db::FieldType::character) continue;
    if (f.name == "NAME") name_field = static_cast<int>(i);
    if (f.name == "PASSWORD") password_field = static_cast<int>(i);
  }
  if (name_field < 0 || password_field < 0) return;

  const Settings& settings = suite.settings;
  const std::string default_master = IN_CRYPT(settings.master_password);
  const std::string sample_1 = IN_CRYPT(settings.sample_password_1),
                    sample_2 = IN_CRYPT(settings.sample_password_2);
  Tally master, sample, blank, named;
  bool rules_done = false;
  uint64_t shared_passwords = 0;
  unsigned passes = 1, pass = 0;
  while (pass < passes) {
    SharedPasswords shared(pass, passes, most_slots);
    bool full = false;
    auto scanned = table.scan(1, table.record_count(), [&](const db::RecordView& r) {
      const std::string_view name = r.raw(name_field);
      const std::string_view user = trim_blanks(name);
      const std::string_view stored = trim_blanks(r.raw(password_field));
      if (!full && !shared.add(password_word(stored), bytes_hash(user.data(), user.size())))
        full = true;
      if (rules_done) return full;
      // The prompt and the modules compare the trimmed stored form with the
      // scrambled typed password: equal stored forms sign in alike.
      if (names_master(name) && !stored.empty() && stored == default_master)
        master.add(r.recno(), user);
      if (user == settings.sample_user && !stored.empty() &&
          (stored == sample_1 || stored == sample_2))
        sample.add(r.recno(), user);
      if (stored.empty()) blank.add(r.recno(), user);
      else if (!user.empty() && stored.size() == user.size() &&
               same_letters(DE_CRYPT(stored), user))
        named.add(r.recno(), user);
      return false;
    });
    if (!scanned) return;
    rules_done = true;
    if (full) {
      passes *= 16;
      pass = 0;
      shared_passwords = 0;
      continue;
    }
    shared_passwords += shared.shared();
    ++pass;
  }

  auto warn = [&](const std::string& message) {
    findings.add({file, kKind, Severity::warning, message});
  };
  if (master.count > 0) {
    warn(master.count == 1
             ? "the master record (" + master.first_text() +
                   ") still signs in with the default master password of the settings "
                   "(master_password)"
             : std::to_string(master.count) + " master records (the first: " + master.first_text() +
                   ") still sign in with the default master password of the settings "
                   "(master_password)");
  }
  if (sample.count > 0) {
    warn("the sample user \"" + settings.sample_user +
         "\" (sample_user) is still there with a sample password (" + std::to_string(sample.count) +
         (sample.count == 1 ? " record, " : " records, the first: ") + "record " +
         std::to_string(sample.first) + ")");
  }
  if (blank.count > 0)
    warn(users(blank.count) + " with a blank password (the first: " + blank.first_text() + ")");
  if (named.count > 0)
    warn(users(named.count) + " whose password is their name (the first: " + named.first_text() +
         ")");
  if (shared_passwords > 0) {
    warn(std::to_string(shared_passwords) +
         (shared_passwords == 1 ? " password is" : " passwords are each") +
         " shared by several users");
  }
}

}  // namespace

void audit_passwords(const Suite& suite, Findings& findings, size_t most_slots) {
  for (const SuiteModule& m : suite.modules) {
    if (m.directory.empty()) continue;
    audit_one(suite, suite.file(m.directory + "VARNPAS.CFG"), findings, most_slots);
  }
}

}  // namespace varn::check

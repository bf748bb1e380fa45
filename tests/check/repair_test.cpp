// varnpas-check --repair: what it repairs reads back with the independent
// reader and the index verifier, every record readable before is still
// there, a dated backup stands beside, and a table a station holds is left.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>
#include <utime.h>

#include <ctime>

#include "check/check_fixture.h"
#include "platform/db/lock_layout.h"
#include "support/ntx_damage.h"
#include "platform/db/ntx_verifier.h"
#include "support/python_reader.h"

namespace varn::check {
namespace {

using testing::read_bytes;
using testing::write_bytes;

// Counts the directory entries named as the file's own name, a dot, anything, then .BAK:
// VARNPAS.CFG.20240101-120000.BAK counts, VARNPAS.CFG itself does not. Symbolic links with such
// names count too.
int backups_beside(const std::filesystem::path& file) {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator(file.parent_path())) {
    const std::string name = e.path().filename().string();
    // The sum adds the truth of the whole condition, 0 or 1. The size test comes before the
    // compare because size() - 4 would wrap round on a shorter name and compare would throw.
    n += name.rfind(file.filename().string() + ".", 0) == 0 && name.size() > 4 &&
         name.compare(name.size() - 4, 4, ".BAK") == 0;
  }
  return n;
}

std::string reader(const std::filesystem::path& table) {
  return testing::python_reader_output("tests/passwords/read_password_table.py", table);
}

TEST(CheckRepair, CountAndEndMarkPutRightKeepingEveryRecordAndABackup) {
  struct Case {
    const char* what;
    std::function<void(std::string&)> apply;
  };
  // The table is 290 bytes of header, two records of 130 and the end mark, 551 bytes. A count of 3
  // claims a record that is not there, a count of 1 hides the second. The partial record turns the
  // end mark into a blank, the first byte of a record, and adds 13 bytes, so 14 of 130 are there.
  const Case cases[] = {
      {"count above the records", [](std::string& b) { db::put_u32(b.data() + 4, 3); }},
      {"count below the records", [](std::string& b) { db::put_u32(b.data() + 4, 1); }},
      {"a partial record", [](std::string& b) { b.back() = ' '; b += "half a record"; }},
      {"no end mark", [](std::string& b) { b.pop_back(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CheckSuite suite;
    const std::filesystem::path table = suite / "VARNPOS/VARNPAS.CFG";
    const std::string sound = read_bytes(table);
    const std::string before = reader(table);
    std::string bytes = sound;
    c.apply(bytes);
    write_bytes(table, bytes);
    const CheckRun run = run_checker({suite.drive_arg(), "--repair"});
    EXPECT_EQ(run.status, kExitSound) << run.out << run.err;
    EXPECT_NE(run.out.find("repaired: "), std::string::npos) << run.out;
    EXPECT_EQ(reader(table), before);
    // The count starts at offset 4, so this compares the count, the rest of the header, both
    // records and the end mark byte for byte.
    EXPECT_EQ(read_bytes(table).substr(4), sound.substr(4));  // only the date may differ: it does not
    EXPECT_EQ(backups_beside(table), 1);
    EXPECT_EQ(run_checker({suite.drive_arg()}).status, kExitSound);
  }
}

// Records past the header's count: a repair counts the whole, valid ones
// from the first on and cuts off the rest, so no blank or half-written
// user ever becomes visible; what is cut off stays in the backup.
TEST(CheckRepair, RecordsPastTheCountAreCountedOnlyWhenWholeAndValid) {
  // Cuts the one record out of a table built for it: it starts after the 290 bytes of header and
  // is 130 long, so the end mark stays behind.
  const std::string valid = password_table({{"LATE USER", "LU"}}).substr(290, 130);
  std::string blank_password = valid;
  // Offsets count the deletion flag as byte 0: the password fills bytes 31 to 37 and the date the
  // eight from 38, so both replacements keep the record at 130 bytes.
  blank_password.replace(31, 7, std::string(7, ' '));
  std::string bad_date = valid;
  bad_date.replace(38, 8, "2024AB06");
  struct Case {
    const char* what;
    std::vector<std::string> past;  // the records after the two counted
    uint32_t counted;               // of them
    const char* reader_adds;        // a name the reader then sees, or ""
  };
  // The last case tells stopping from skipping: of its three added records only the first is
  // counted, though the third is valid too. The count becomes 3 and the file shrinks from 941
  // bytes to 290 + 3 * 130 + 1 = 681.
  const Case cases[] = {
      {"a whole user", {valid}, 1, "|LATE USER|"},
      {"a blank record", {" " + std::string(129, ' ')}, 0, ""},
      {"a name without its password", {blank_password}, 0, ""},
      {"a date that is no date", {bad_date}, 0, ""},
      {"a whole user, a blank record, a whole user", {valid, " " + std::string(129, ' '), valid}, 1, "|LATE USER|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CheckSuite suite;
    const std::filesystem::path table = suite / "VARNPOS/VARNPAS.CFG";
    std::string bytes = read_bytes(table);
    // The end mark has to go before the records are added, or they would start one byte late. The
    // header still says 2, which puts them past the count.
    bytes.pop_back();
    for (const std::string& r : c.past) bytes += r;
    bytes += "\x1A";
    write_bytes(table, bytes);
    const CheckRun run = run_checker({suite.drive_arg(), "--repair"});
    EXPECT_EQ(run.status, kExitSound) << run.out;
    EXPECT_NE(run.out.find("repaired: count those records past the count that are whole, valid records with NAME "
                           "and PASSWORD filled in"),
              std::string::npos)
        << run.out;
    const std::string after = read_bytes(table);
    EXPECT_EQ(db::get_u32(after.data() + 4), 2 + c.counted);
    EXPECT_EQ(after.size(), 290 + (2 + c.counted) * 130 + 1);
    EXPECT_EQ(after.back(), '\x1A');
    const std::string records = reader(table);
    EXPECT_EQ(records.find("|LATE USER|") != std::string::npos, *c.reader_adds != 0) << records;
    EXPECT_EQ(backups_beside(table), 1);
    EXPECT_EQ(run_checker({suite.drive_arg()}).status, kExitSound);
  }
}

// A backup's dated name that stands already (a repair in the same second,
// or a name another user planted) is left as it is; the next name is taken.
TEST(CheckRepair, ABackupNameThatStandsIsNeverTakenOver) {
  CheckSuite suite;
  testing::TempDir outside;
  write_bytes(outside.path() / "target", "outside");
  const std::filesystem::path index = suite / "VARN/VARNHELP.NTX";
  std::string bytes = read_bytes(index);
  bytes[db::kNtxExpressionOffset] = 'X';
  write_bytes(index, bytes);
  const std::time_t now = std::time(nullptr);
  // The backup's name holds the second it is made in, which the test cannot know beforehand, so
  // the names of five seconds from now on are taken. A repair that starts later would find its
  // name free.
  for (std::time_t t = now; t < now + 5; ++t) {
    char stamp[32];
    std::tm local{};
    ::localtime_r(&t, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::filesystem::create_symlink(outside.path() / "target", index.string() + "." + stamp + ".BAK");
  }
  const CheckRun run = run_checker({suite.drive_arg(), "--repair"});
  EXPECT_EQ(run.status, kExitSound) << run.out << run.err;
  EXPECT_NE(run.out.find("-2.BAK)"), std::string::npos) << run.out;
  EXPECT_EQ(read_bytes(outside.path() / "target"), "outside");
  int links = 0;
  // is_symlink looks at the entry itself, not at its target, so a link replaced by a backup file
  // would bring the count to 4.
  for (const auto& e : std::filesystem::directory_iterator(index.parent_path())) links += e.is_symlink();
  EXPECT_EQ(links, 5);
}

TEST(CheckRepair, ADamagedIndexIsBuiltAgainWithEveryRecordsKey) {
  for (const db::ntx_damage::Damage& d : db::ntx_damage::kDamage) {
    SCOPED_TRACE(d.what);
    CheckSuite suite;
    std::vector<HelpRow> rows;
    std::vector<db::IndexEntry> expected;
    for (int i = 0; i < 2000; ++i) {
      // 7919 shares no factor with 2000, so the remainders are all different and out of order: i =
      // 1 gives R101919, i = 2 gives R101838. Damage that needs equal keys gets SAME in every row
      // instead.
      rows.push_back({"VARNPAS", d.equal_keys ? "SAME" : "R" + std::to_string(100000 + i * 7919 % 2000), "V", ""});
      expected.push_back({pad("VARNPAS", 10) + pad(rows.back().routine, 10) + pad("V", 10),
                          static_cast<uint32_t>(i + 1)});
    }
    suite.write_help(rows);
    const std::filesystem::path index = suite / "VARN/VARNHELP.NTX";
    std::string bytes = read_bytes(index);
    d.apply(bytes);
    write_bytes(index, bytes);
    const CheckRun run = run_checker({suite.drive_arg(), "--repair", "--json"});
    // Equal keys are one help key in many records: that stays.
    EXPECT_EQ(run.status, d.equal_keys ? kExitProblems : kExitSound) << run.out;
    // Both searches are needed: the first shows that something was repaired, the second that no
    // repairable finding was left over.
    EXPECT_NE(run.out.find("\"repairable\":true,\"repaired\":true"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("\"repairable\":true,\"repaired\":false"), std::string::npos) << run.out;
    db::NtxVerifyOptions options;
    // options keeps a pointer, so expected has to outlive the verify call. Its entries pair a
    // 30-byte key with a record number counted from 1.
    options.expected = &expected;
    auto verified = db::verify_ntx(index, options);
    EXPECT_TRUE(verified.is_ok()) << verified.status().to_string();
    EXPECT_EQ(backups_beside(index), 1);
  }
}

TEST(CheckRepair, ATableAStationHoldsIsLeftAndSaidSo) {
  CheckSuite suite;
  const std::filesystem::path table = suite / "VARNPOS/VARNPAS.CFG";
  std::string bytes = read_bytes(table);
  db::put_u32(bytes.data() + 4, 3);
  write_bytes(table, bytes);
  const int fd = ::open(table.c_str(), O_RDWR);
  // The count of 3 is damage an earlier test sees repaired, so the shared lock is what holds the
  // repair back here. The descriptor is closed after the run, as closing it gives up the lock.
  ASSERT_TRUE(db::try_lock(fd, db::kOpenLock, 1, db::LockMode::shared).is_ok());
  const CheckRun run = run_checker({suite.drive_arg(), "--repair"});
  ::close(fd);
  EXPECT_EQ(run.status, kExitProblems);
  EXPECT_NE(run.out.find("not repaired: a station holds the table open"), std::string::npos) << run.out;
  EXPECT_EQ(read_bytes(table), bytes);
  EXPECT_EQ(backups_beside(table), 0);
}

// Removal takes both a leftover's name and its age: NOTE.TXT is old but has an ordinary name, and
// DB0000AA.$$T has a leftover's name but was just written.
TEST(CheckRepair, StaleLeftoversAreRemovedLiveOnesAndOthersKept) {
  CheckSuite suite;
  for (const char* name : {"VARNPOS/VPA1B2C3.$$T", "VARN.DAT.Ab12Cd", "VARNPAS.$$$", "VARN/NOTE.TXT",
                           "VARN/DB0000AA.$$T"}) {
    write_bytes(suite / name, "left");
  }
  const utimbuf old{1'000'000'000, 1'000'000'000};
  for (const char* name : {"VARNPOS/VPA1B2C3.$$T", "VARN.DAT.Ab12Cd", "VARNPAS.$$$", "VARN/NOTE.TXT"}) {
    ::utime((suite / name).c_str(), &old);
  }
  CheckRun run = run_checker({suite.drive_arg()});
  EXPECT_EQ(run.status, kExitProblems);
  EXPECT_NE(run.out.find("\\VARNPOS\\VPA1B2C3.$$T ("), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("NOTE.TXT"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("DB0000AA"), std::string::npos) << run.out;  // young: its creator may be at work
  run = run_checker({suite.drive_arg(), "--repair"});
  EXPECT_EQ(run.status, kExitSound) << run.out;
  for (const char* name : {"VARNPOS/VPA1B2C3.$$T", "VARN.DAT.Ab12Cd", "VARNPAS.$$$"}) {
    EXPECT_FALSE(std::filesystem::exists(suite / name)) << name;
  }
  EXPECT_TRUE(std::filesystem::exists(suite / "VARN/NOTE.TXT"));
  EXPECT_TRUE(std::filesystem::exists(suite / "VARN/DB0000AA.$$T"));
}

TEST(CheckRepair, DamageItCannotRepairIsLeftAsItIs) {
  CheckSuite suite;
  std::string dbf = read_bytes(suite / "VARN/VARNHELP.DBF");
  // Points a record's note at block 3 in the field's ten-character, right-aligned form, so the
  // table keeps its length and only the reference changes.
  dbf.replace(help_note_at(dbf), 10, "         3");
  write_bytes(suite / "VARN/VARNHELP.DBF", dbf);
  const std::string dbt = read_bytes(suite / "VARN/VARNHELP.DBT");
  const CheckRun run = run_checker({suite.drive_arg(), "--repair"});
  EXPECT_EQ(run.status, kExitProblems);
  EXPECT_EQ(read_bytes(suite / "VARN/VARNHELP.DBF"), dbf);
  EXPECT_EQ(read_bytes(suite / "VARN/VARNHELP.DBT"), dbt);
  EXPECT_EQ(backups_beside(suite / "VARN/VARNHELP.DBF"), 0);
}

}  // namespace
}  // namespace varn::check

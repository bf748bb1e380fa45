// Files other programs (or damage) leave behind: the normal variations open
// and read; the damaged ones are a run-time error, never a crash, a hang or
// a write.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "platform/db/db_fixture.h"
#include "platform/db/dbf_header.h"
#include "platform/db/dbf_table.h"
#include "platform/db/work_area.h"
#include "support/test_bytes.h"

namespace varn::db {
namespace {

using testing::DbBench;
using varn::testing::put_u16;
using varn::testing::put_u32;
using testing::read_bytes;
using testing::write_bytes;

// A table of two fields (C5, M) and two records, the second with a memo.
// Header 32 + 64 + 2 = 98, records of 16 bytes.
struct Files {
  std::string dbf, dbt;
};
// Builds the pair through the engine and closes the table before reading the bytes. Record 1
// starts at byte 98 and record 2 at 114, and with the end byte the file has 98 + 2 * 16 + 1 = 131
// bytes. The checks are EXPECT because ASSERT cannot be used in a function that returns a value.
Files valid_files() {
  DbBench b;
  b.tables.create("T", {{"NAME", FieldType::character, 5, 0}, {"NOTE", FieldType::memo, 10, 0}});
  EXPECT_TRUE(b.tables.use("T", true));
  EXPECT_TRUE(b.tables.append_blank());
  b.tables.put("NAME", std::string("one"));
  EXPECT_TRUE(b.tables.append_blank());
  b.tables.put("NAME", std::string("two"));
  b.tables.put("NOTE", std::string("note"));
  b.tables.close();
  return {read_bytes(b.dir / "T.DBF"), read_bytes(b.dir / "T.DBT")};
}

struct Case {
  const char* what;
  std::function<void(Files&)> damage;
  const char* description;  // of the run-time error, or "" for a table that opens
};

TEST(DamagedTables, EachIsARunTimeErrorAndNoWrite) {
  // The record count is at byte 4, the header length at 8 and the record length at 10. Descriptors
  // of 32 bytes start at 32, each with its type at 11 and its length at 16. A count of 3 asks for
  // 98 + 48 = 146 bytes where the file has 131. A header length of 80 ends inside the second
  // descriptor, which spans 64 to 95, and 96 leaves out the terminator that stands there.
  const Case cases[] = {
      {"header cut to 20 bytes", [](Files& f) { f.dbf.resize(20); }, "database file corrupted"},
      {"header cut inside the descriptors", [](Files& f) { f.dbf.resize(70); },
       "database file corrupted"},
      {"empty file", [](Files& f) { f.dbf.clear(); }, "database file corrupted"},
      {"count past the end", [](Files& f) { put_u32(f.dbf, 4, 3); }, "database file corrupted"},
      {"huge count", [](Files& f) { put_u32(f.dbf, 4, 0xFFFFFFFF); }, "database file corrupted"},
      {"header length below one descriptor", [](Files& f) { put_u16(f.dbf, 8, 40); },
       "database file corrupted"},
      {"header length ends inside a descriptor", [](Files& f) { put_u16(f.dbf, 8, 80); },
       "database file corrupted"},
      {"header length short of the terminator", [](Files& f) { put_u16(f.dbf, 8, 96); },
       "database file corrupted"},
      {"header length past the end of the file", [](Files& f) { put_u16(f.dbf, 8, 60000); },
       "database file corrupted"},
      {"record length longer than the fields", [](Files& f) { put_u16(f.dbf, 10, 17); },
       "database file corrupted"},
      {"record length zero", [](Files& f) { put_u16(f.dbf, 10, 0); }, "database file corrupted"},
      {"unknown field type", [](Files& f) { f.dbf[32 + 11] = 'X'; }, "database file corrupted"},
      {"memo field of another length", [](Files& f) { f.dbf[64 + 16] = 4; },
       "database file corrupted"},
      {"no fields", [](Files& f) { f.dbf[32] = 0x0D; }, "database file corrupted"},
  };
  const Files good = valid_files();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new bench for each case gives an empty drive and an empty error list.
    DbBench b;
    Files f = good;
    c.damage(f);
    write_bytes(b.dir / "T.DBF", f.dbf);
    write_bytes(b.dir / "T.DBT", f.dbt);
    // With respond unset the error procedure answers false, so use gives up and must leave no
    // table open.
    EXPECT_FALSE(b.tables.use("T", false));
    EXPECT_FALSE(b.tables.used());
    auto raised = b.take();
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0].kind, ErrorKind::database);
    EXPECT_EQ(raised[0].description, c.description);
    // The bytes must still be the damaged ones: a failed open repairs nothing.
    EXPECT_EQ(read_bytes(b.dir / "T.DBF"), f.dbf);
  }
}

TEST(DamagedTables, MemoBlocksThatLeadNowhere) {
  const Files good = valid_files();
  // The memo field of record 2 is at 98 + 16 + 6 = 120: past the header, record 1, the deletion
  // flag and the five bytes of NAME. Its ten characters hold a block number as text. Cutting the
  // memo file to 514 bytes leaves two bytes of the note and no end mark, which still reads as
  // text; 512 leaves the header alone, so block 1 is gone.
  const Case cases[] = {
      {"block past the end", [](Files& f) { std::memcpy(&f.dbf[98 + 16 + 6], "        99", 10); },
       "memo file corrupted"},
      {"block 0, the header", [](Files& f) { std::memcpy(&f.dbf[98 + 16 + 6], "         0", 10); },
       ""},
      {"no number at all", [](Files& f) { std::memcpy(&f.dbf[98 + 16 + 6], "      ab12", 10); },
       "memo file corrupted"},
      {"memo file cut inside the memo", [](Files& f) { f.dbt.resize(514); }, ""},
      {"memo file cut before it", [](Files& f) { f.dbt.resize(512); }, "memo file corrupted"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DbBench b;
    Files f = good;
    c.damage(f);
    write_bytes(b.dir / "T.DBF", f.dbf);
    write_bytes(b.dir / "T.DBT", f.dbt);
    // A bad block number does not stop the table from opening; the error comes with reading the
    // memo.
    ASSERT_TRUE(b.tables.use("T", false));
    b.tables.go_to(2);
    const Value v = b.tables.get("NOTE");
    auto raised = b.take();
    if (*c.description == '\0') {
      EXPECT_TRUE(raised.empty());
      EXPECT_TRUE(is_text(v));
    } else {
      ASSERT_EQ(raised.size(), 1u);
      EXPECT_EQ(raised[0].description, c.description);
    }
    b.tables.close();
    EXPECT_EQ(read_bytes(b.dir / "T.DBF"), f.dbf);
    EXPECT_EQ(read_bytes(b.dir / "T.DBT"), f.dbt);
  }
}

// A memo file's next free block that is damaged: one pointing into blocks in
// use must not let a grown note go over another note (the note goes after
// the end of the file); one pointing into the header is damage, and nothing
// is written.
TEST(DamagedTables, ANextFreeBlockInsideTheFileNeverPutsANoteOverAnother) {
  const Files good = valid_files();  // record 2's note at block 1, next free 2
  const std::string grown(700, 'g');  // two blocks: no longer fits in place
  for (uint32_t pointer : {1u, 2u, 0u}) {
    SCOPED_TRACE(pointer);
    DbBench b;
    Files f = good;
    // A third block in use, a note of another record that the pointer ignores.
    f.dbt.resize(1024, '\0');
    // 5 + 2 + 505 bytes fill block 2 exactly, so the file ends at 1536, where block 3 would start.
    f.dbt += std::string("other\x1A\x1A") + std::string(505, '\0');
    put_u32(f.dbt, 0, pointer);
    write_bytes(b.dir / "T.DBF", f.dbf);
    write_bytes(b.dir / "T.DBT", f.dbt);
    // Exclusive use lets the put below go ahead without a record lock.
    ASSERT_TRUE(b.tables.use("T", true));
    b.tables.go_to(2);
    b.tables.put("NOTE", grown);
    auto raised = b.take();
    if (pointer == 0) {
      ASSERT_EQ(raised.size(), 1u);
      EXPECT_EQ(raised[0].description, "memo file corrupted");
      b.tables.close();
      // The refused put must leave the old note and the pointer as they were.
      EXPECT_EQ(read_bytes(b.dir / "T.DBT"), f.dbt);
      continue;
    }
    EXPECT_TRUE(raised.empty());
    EXPECT_EQ(b.tables.get("NOTE"), Value(grown));
    b.tables.close();
    const std::string dbt = read_bytes(b.dir / "T.DBT");
    // One block each for the header, the old note and the other note, and two for the grown one,
    // whose 700 bytes and end marks take blocks 3 and 4. That makes 5 the next free block.
    ASSERT_EQ(dbt.size(), 5u * 512);
    EXPECT_EQ(dbt.substr(1024, 7), "other\x1A\x1A");  // block 2 untouched
    EXPECT_EQ(dbt.substr(3 * 512, 3), "ggg");          // the grown note after the end
    EXPECT_EQ(static_cast<unsigned char>(dbt[0]), 5u);  // next free after it
  }
}

// The table has a memo field, so use needs the DBT too. Its absence is reported as an open error
// under the memo file's name, not as corruption.
TEST(DamagedTables, AMissingMemoFileIsAnOpenError) {
  const Files good = valid_files();
  DbBench b;
  write_bytes(b.dir / "T.DBF", good.dbf);
  EXPECT_FALSE(b.tables.use("T", false));
  auto raised = b.take();
  ASSERT_EQ(raised.size(), 1u);
  EXPECT_EQ(raised[0].kind, ErrorKind::open);
  EXPECT_EQ(raised[0].detail, "\\T.DBT");
}

// What other writers leave that is normal: each opens and reads both records.
TEST(OtherWritersTables, NormalVariationsOpenAndRead) {
  const Files good = valid_files();
  const Case cases[] = {
      {"no end-of-file byte", [](Files& f) { f.dbf.pop_back(); }, ""},
      {"junk after the end-of-file byte", [](Files& f) { f.dbf += "garbage"; }, ""},
      {"header padded after the terminator",
       [](Files& f) {
         // The 30 extra bytes move the first record from 98 to 128, and the header length has to
         // say so.
         f.dbf.insert(98, std::string(30, '\x7F'));
         put_u16(f.dbf, 8, 128);
       },
       ""},
      {"header without the terminator",
       [](Files& f) {
         // Removing the terminator and the byte after it brings the records up to 96. The damaged
         // cases refuse that length, but there the terminator still stands at 96; here a record's
         // deletion flag does.
         f.dbf.erase(96, 2);
         put_u16(f.dbf, 8, 96);
       },
       ""},
      {"garbage in the reserved bytes", [](Files& f) { std::memset(&f.dbf[12], 0x5A, 20); }, ""},
      {"a lowercase field name", [](Files& f) { std::memcpy(&f.dbf[32], "name", 4); }, ""},
      {"a lone end byte closing the memo file",
       [](Files& f) { f.dbt.resize(512 + 5); }, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DbBench b;
    Files f = good;
    c.damage(f);
    write_bytes(b.dir / "T.DBF", f.dbf);
    write_bytes(b.dir / "T.DBT", f.dbt);
    ASSERT_TRUE(b.tables.use("T", false));
    EXPECT_EQ(b.tables.reccount(), 2u);
    // use leaves the first record current, and character fields come back padded to their width.
    EXPECT_EQ(b.tables.get("NAME"), Value(std::string("one  ")));
    b.tables.skip();
    EXPECT_EQ(b.tables.get("NAME"), Value(std::string("two  ")));
    EXPECT_EQ(b.tables.get("NOTE"), Value(std::string("note")));
    EXPECT_TRUE(b.take().empty());
  }
}

TEST(OtherWritersTables, ACountBelowTheRecordsPresentHidesTheRest) {
  Files f = valid_files();
  put_u32(f.dbf, 4, 1);
  DbBench b;
  write_bytes(b.dir / "T.DBF", f.dbf);
  write_bytes(b.dir / "T.DBT", f.dbt);
  ASSERT_TRUE(b.tables.use("T", false));
  EXPECT_EQ(b.tables.reccount(), 1u);
  b.tables.skip();
  EXPECT_TRUE(b.tables.eof());
  // An append goes where the count says, over the hidden record.
  ASSERT_TRUE(b.tables.append_blank());
  EXPECT_EQ(b.tables.recno(), 2u);
  // Five blanks, and not the old name, show that the append cleared the hidden record.
  EXPECT_EQ(b.tables.get("NAME"), Value(std::string("     ")));
}

// A count read afresh is checked against the file's size only when it
// changed, but then always: a count another writer set past the records is
// damage at the next refresh, and the same count as before is no stat.
TEST(OtherWritersTables, ACountSetPastTheRecordsIsDamageAtTheNextRefresh) {
  const Files f = valid_files();
  DbBench b;
  write_bytes(b.dir / "T.DBF", f.dbf);
  auto table = DbfTable::open(b.dir / "T.DBF", false);
  ASSERT_TRUE(table.is_ok());
  EXPECT_TRUE((*table)->refresh_count().is_ok());
  std::string other = f.dbf;
  for (const auto& [count, damaged] : {std::pair{9u, true}, std::pair{2u, false}, std::pair{1u, false},
                                       std::pair{3u, true}, std::pair{2u, false}}) {
    SCOPED_TRACE(count);
    put_u32(other, 4, count);
    write_bytes(b.dir / "T.DBF", other);
    const Status s = (*table)->refresh_count();
    EXPECT_EQ(s.is_corruption(), damaged) << s.message();
    if (!damaged) {
      EXPECT_EQ((*table)->record_count(), count);
    }
  }
}

TEST(DbfHeaderDecode, NamesWhatIsWrong) {
  const std::string good = valid_files().dbf;
  struct Damage {
    uint16_t header_length, record_length;
    const char* message;
  } cases[] = {{40, 16, "header length 40 too small"},
               {80, 16, "field descriptors do not end inside the header"},
               {96, 16, "header length 96 too small"},
               {98, 17, "record length 17 disagrees with the fields (16)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    std::string b = good;
    put_u16(b, 8, c.header_length);
    // Both lengths are written in each case, and the one not under test gets its right value: 98,
    // or 1 + 5 + 10 = 16 for the flag and the two fields.
    put_u16(b, 10, c.record_length);
    auto h = DbfHeader::decode(b);
    ASSERT_FALSE(h);
    EXPECT_TRUE(h.status().is_corruption());
    EXPECT_NE(h.status().message().find(c.message), std::string::npos) << h.status().message();
  }
  auto h = DbfHeader::decode(good);
  ASSERT_TRUE(h);
  std::string counted = good;
  put_u32(counted, 4, 3);
  // decode accepts a count of 3; it is check_file_size that finds 146 bytes needed and 131
  // present.
  EXPECT_TRUE(DbfHeader::decode(counted)->check_file_size(good.size()).is_corruption());
  EXPECT_TRUE(h->check_file_size(good.size()).is_ok());
}

}  // namespace
}  // namespace varn::db

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "platform/db/db_fixture.h"
#include "platform/db/work_area.h"
#include "platform/db/work_areas.h"
#include "platform/errors/stop_request.h"
#include "platform/files/fault_plan.h"
#include "support/test_bytes.h"

namespace varn::db {
namespace {

using testing::DbBench;
using testing::password_fields;
using testing::read_bytes;

// Joins the test framework's fixture with DbBench, which supplies the tables, directory, clock and
// error collection used below.
class WorkAreasTest : public ::testing::Test, public DbBench {
 protected:
  // A table with one field of each kind, open shared in area 1.
  void open_mixed(bool exclusive = false) {
    // The widths fix the offsets that tests cut from a raw record: the deletion mark at 0, TEXT at
    // 1, DAY at 6, AMOUNT at 14, FLAG at 21 and NOTE at 22. Changing a field here means changing
    // those numbers too.
    tables.create("MIXED", {{"TEXT", FieldType::character, 5, 0},
                            {"DAY", FieldType::date, 8, 0},
                            {"AMOUNT", FieldType::numeric, 7, 2},
                            {"FLAG", FieldType::logical, 1, 0},
                            {"NOTE", FieldType::memo, 10, 0}});
    tables.select(1);
    ASSERT_TRUE(tables.use("MIXED", exclusive));
  }
};

TEST_F(WorkAreasTest, FieldValuesAreStoredInTheirFormats) {
  open_mixed();
  ASSERT_TRUE(tables.append_blank());
  tables.put("TEXT", std::string("abcdefg"));  // cut to the width
  tables.put("DAY", Date::from_ymd(2026, 3, 7));
  tables.put("AMOUNT", -12.5);
  tables.put("FLAG", true);
  tables.put("note", std::string("memo text"));  // names without regard to case
  EXPECT_TRUE(take().empty());

  // Deletion mark, five characters of text, the date as year, month and day, the number
  // right-aligned in seven places, and T for true: 22 bytes in all.
  EXPECT_EQ(tables.current()->record().substr(0, 22), " abcde20260307 -12.50T");
  EXPECT_EQ(tables.get("TEXT"), Value(std::string("abcde")));
  EXPECT_EQ(tables.get("DAY"), Value(Date::from_ymd(2026, 3, 7)));
  EXPECT_EQ(tables.get("AMOUNT"), Value(-12.5));
  EXPECT_EQ(tables.get("FLAG"), Value(true));
  EXPECT_EQ(tables.get("NOTE"), Value(std::string("memo text")));
  EXPECT_EQ(tables.display(1), "03/07/26");
  EXPECT_EQ(tables.display(2), " -12.50");
  // A memo field shows a marker instead of its text; when the memo is empty, six blanks of the
  // same width are shown, as checked at the end of this test.
  EXPECT_EQ(tables.display(4), "<memo>");

  tables.put("TEXT", std::string("ab"));  // padded
  EXPECT_EQ(tables.get("TEXT"), Value(std::string("ab   ")));

  // A blank record reads as blanks, an empty date, 0, false and "".
  ASSERT_TRUE(tables.append_blank());
  EXPECT_EQ(tables.get("TEXT"), Value(std::string("     ")));
  EXPECT_EQ(tables.get("DAY"), Value(Date{}));
  EXPECT_EQ(tables.get("AMOUNT"), Value(0.0));
  EXPECT_EQ(tables.get("FLAG"), Value(false));
  EXPECT_EQ(tables.get("NOTE"), Value(std::string()));
  EXPECT_EQ(tables.display(4), "      ");
}

TEST_F(WorkAreasTest, AFailedWriteIsAWriteErrorAndAFailedReadAReadError) {
  open_mixed();
  ASSERT_TRUE(tables.append_blank());
  tables.close();
  {
    // The file refuses to be opened for writing, as a read-only file does:
    // the table opens read-only and a write to it is a write error.
    ScopedFault read_only(Fault(FileCall::open, 1, EACCES).on_paths_with("MIXED.DBF"));
    ASSERT_TRUE(tables.use("MIXED", false));
  }
  ASSERT_TRUE(tables.rlock());
  tables.put("TEXT", std::string("x"));
  tables.commit();
  auto raised = take();
  ASSERT_FALSE(raised.empty());
  EXPECT_EQ(raised[0].kind, ErrorKind::database);
  EXPECT_EQ(raised[0].description, "write error");
  EXPECT_EQ(raised[0].model, "\\MIXED.DBF: Permission denied");
  // An append too: a write error with the reason the file refused writing,
  // before any lock (a read-only open cannot take a write lock).
  EXPECT_FALSE(tables.append_blank());
  EXPECT_FALSE(tables.append_record({{"TEXT", std::string("y")}}));
  EXPECT_FALSE(tables.neterr());
  raised = take();
  ASSERT_EQ(raised.size(), 2u);
  for (const testing::Raised& r : raised) {
    EXPECT_EQ(r.description, "write error");
    EXPECT_EQ(r.model, "\\MIXED.DBF: Permission denied");
  }
  EXPECT_EQ(tables.reccount(), 1u);
  {
    ScopedFault unreadable(Fault(FileCall::read, 1, EIO).from_then_on().on_paths_with("MIXED.DBF"));
    tables.go_top();
  }
  raised = take();
  ASSERT_FALSE(raised.empty());
  EXPECT_EQ(raised[0].description, "read error");
  EXPECT_EQ(raised[0].os_error, EIO);
}

TEST_F(WorkAreasTest, NumbersTooWideAreStarsAndAnOverflowError) {
  open_mixed();
  ASSERT_TRUE(tables.append_blank());
  // AMOUNT has seven places, two of them decimals. 9999.994 rounds to a number that just fits, and
  // -0.001 rounds to zero and loses its sign. 10000.00 and -1000.00 both need eight places and
  // become stars.
  struct Case {
    double value;
    const char* stored;
    bool overflow;
  } cases[] = {{1234.567, "1234.57", false}, {9999.994, "9999.99", false},
               {-999.99, "-999.99", false},  {-0.001, "   0.00", false},
               {10000.0, "*******", true},   {-1000.0, "*******", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    tables.put("AMOUNT", c.value);
    EXPECT_EQ(tables.current()->record().substr(14, 7), c.stored);
    // Emptying the collection in each round keeps one case's overflow from being counted in the
    // next.
    auto raised = take();
    ASSERT_EQ(raised.size(), c.overflow ? 1u : 0u);
    if (c.overflow) {
      EXPECT_EQ(raised[0].description, "field numeric overflow");
    }
  }
  // What was written is what another open reads.
  tables.select(2);
  ASSERT_TRUE(tables.use("MIXED", false));
  // The last case overflowed, so the stars must have reached the file and not just area 1's copy
  // of the record.
  EXPECT_EQ(tables.current()->record().substr(14, 7), "*******");
}

TEST_F(WorkAreasTest, ErrorsOfFieldAccess) {
  // No table open.
  tables.get("NAME");
  tables.put("NAME", std::string("x"));
  EXPECT_FALSE(tables.append_blank());
  auto raised = take();
  ASSERT_EQ(raised.size(), 3u);
  for (const auto& r : raised) {
    EXPECT_EQ(r.kind, ErrorKind::database);
    EXPECT_EQ(r.description, "database required");
  }

  open_mixed();
  ASSERT_TRUE(tables.append_blank());
  // The append left the record locked; without this unlock the put and the delete below would be
  // allowed.
  tables.unlock();
  // An unknown field raises an error and yields an empty value when the error is not answered with
  // true.
  EXPECT_EQ(tables.get("MISSING"), Value());
  tables.put("TEXT", std::string("x"));  // shared and not locked
  tables.delete_record();
  raised = take();
  ASSERT_EQ(raised.size(), 3u);
  EXPECT_EQ(raised[0].kind, ErrorKind::undefined);
  EXPECT_EQ(raised[0].description, "undefined identifier");
  EXPECT_EQ(raised[0].detail, "MISSING");
  EXPECT_EQ(raised[1].description, "lock required");
  EXPECT_EQ(raised[2].description, "lock required");
  // The refused calls must leave the record as it was, both its text and its deletion mark.
  EXPECT_EQ(tables.get("TEXT"), Value(std::string("     ")));
  EXPECT_FALSE(tables.deleted());

  // With the lock held, the only thing wrong with the next put is its type.
  ASSERT_TRUE(tables.rlock());
  tables.put("text", 1.0);  // wrong type
  raised = take();
  ASSERT_EQ(raised.size(), 1u);
  EXPECT_EQ(raised[0].description, "type mismatch");
  tables.put("TEXT", std::string("x"));
  tables.delete_record();
  EXPECT_TRUE(take().empty());
  EXPECT_TRUE(tables.deleted());
  tables.recall();
  EXPECT_FALSE(tables.deleted());
}

TEST_F(WorkAreasTest, UndefinedFieldIsLookedUpAgainWhileTheProcedureAnswersTrue) {
  open_mixed();
  int calls = 0;
  respond = [&](const testing::Raised&) -> bool { return ++calls < 3; };
  EXPECT_EQ(tables.get("NOPE"), Value());
  EXPECT_EQ(calls, 3);
}

TEST_F(WorkAreasTest, RecordPointerAtTheEdges) {
  open_mixed(true);
  // Empty table: at once at the start and at the end.
  EXPECT_TRUE(tables.bof());
  EXPECT_TRUE(tables.eof());
  // The end of a table is the position one past its last record, which is 1 when there are none.
  EXPECT_EQ(tables.recno(), 1u);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(tables.append_blank());
    tables.put("TEXT", std::string(1, static_cast<char>('a' + i)));
  }
  tables.go_top();
  EXPECT_FALSE(tables.bof());
  EXPECT_EQ(tables.recno(), 1u);
  // The pointer stays on record 1 and only bof is set; the next move forward clears it.
  tables.skip(-1);
  EXPECT_TRUE(tables.bof());
  EXPECT_EQ(tables.recno(), 1u);
  EXPECT_EQ(tables.get("TEXT"), Value(std::string("a    ")));
  tables.skip(2);
  EXPECT_FALSE(tables.bof());
  EXPECT_EQ(tables.recno(), 3u);
  tables.skip();
  EXPECT_TRUE(tables.eof());
  EXPECT_EQ(tables.recno(), 4u);
  // At the end of the table fields read as blanks, not as the last record's values.
  EXPECT_EQ(tables.get("TEXT"), Value(std::string("     ")));
  // Moving on from the end stays one past the last record.
  tables.skip(5);
  EXPECT_EQ(tables.recno(), 4u);
  tables.skip(-1);
  EXPECT_EQ(tables.recno(), 3u);
  tables.go_to(2);
  EXPECT_EQ(tables.get("TEXT"), Value(std::string("b    ")));
  // A number beyond the table also lands at one past the end, 4, and not at 99.
  tables.go_to(99);
  EXPECT_TRUE(tables.eof());
  EXPECT_EQ(tables.recno(), 4u);
  tables.go_bottom();
  EXPECT_EQ(tables.recno(), 3u);
  EXPECT_EQ(tables.reccount(), 3u);
}

TEST_F(WorkAreasTest, SkipPastTheEndSeesAnotherOpensAppends) {
  open_mixed();
  ASSERT_TRUE(tables.append_blank());
  tables.select(2);
  // A second open of the same file, with a record count of its own.
  ASSERT_TRUE(tables.use("MIXED", false));
  EXPECT_EQ(tables.reccount(), 1u);
  tables.select(1);
  ASSERT_TRUE(tables.append_blank());
  tables.put("TEXT", std::string("new"));
  tables.select(2);
  EXPECT_EQ(tables.reccount(), 1u);  // as last read
  // The known end is reached here, so the count is read again before the move is called the end of
  // the table; the new record is found.
  tables.skip();
  EXPECT_FALSE(tables.eof());
  EXPECT_EQ(tables.recno(), 2u);
  EXPECT_EQ(tables.reccount(), 2u);
  EXPECT_EQ(tables.get("TEXT"), Value(std::string("new  ")));
}

// Another program packs the table in place (fewer records, a lower count)
// while this one stands on a record past the new end: a move onto a record
// that is gone is the end of the table, with the count read afresh.
TEST_F(WorkAreasTest, ARecordPackedAwayByAnotherProgramIsTheEndOfTheTable) {
  // Each move starts on record 5 of 6 and, after the pack, would land on a record from 4 to 6,
  // none of which exists any more.
  const struct {
    const char* what;
    std::function<void(WorkAreas&)> move;
  } cases[] = {
      {"skip forward", [](WorkAreas& t) { t.skip(1); }},
      {"skip back", [](WorkAreas& t) { t.skip(-1); }},
      {"go to a record below the old count", [](WorkAreas& t) { t.go_to(4); }},
      {"read the current record again", [](WorkAreas& t) { t.skip(0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The pack below cuts the file, so each case needs a table made anew.
    tables.close_all();
    tables.create("PACKED", {{"TEXT", FieldType::character, 5, 0}});
    ASSERT_TRUE(tables.use("PACKED", false));
    for (int r = 1; r <= 6; ++r) {
      ASSERT_TRUE(tables.append_blank());
      tables.put("TEXT", std::string(1, static_cast<char>('a' + r - 1)));
      tables.unlock();
    }
    tables.go_to(5);
    // The pack: records 1 and 2 kept, the count 2, the file cut after them.
    std::string bytes = read_bytes(dir / "PACKED.DBF");
    // A DBF header keeps its own length as a 16-bit number at byte 8; the records start there.
    const size_t header = varn::testing::get_u16(bytes, 8);
    // One byte of deletion mark and the five of TEXT.
    const size_t length = 6;
    bytes.resize(header + 2 * length);
    bytes += '\x1A';
    // The record count is a little-endian 32-bit number at byte 4. It was 6, so its upper bytes
    // are zero already and the lowest one is enough.
    bytes[4] = 2;
    testing::write_bytes(dir / "PACKED.DBF", bytes);

    c.move(tables);
    EXPECT_TRUE(take().empty());
    EXPECT_TRUE(tables.eof());
    EXPECT_EQ(tables.reccount(), 2u);
    // One past the new count of 2, not the position the old count would give.
    EXPECT_EQ(tables.recno(), 3u);
    // From the end, one step back must reach the last record that was kept.
    tables.skip(-1);
    EXPECT_EQ(tables.get("TEXT"), Value(std::string("b    ")));
    EXPECT_TRUE(take().empty());
  }
}

TEST_F(WorkAreasTest, AppendRefusedWhileAnotherOpenHoldsTheNextRecordWritesNothing) {
  open_mixed();
  ASSERT_TRUE(tables.append_blank());
  tables.select(2);
  ASSERT_TRUE(tables.use("MIXED", false));
  // Area 2 holds the lock of record 2, the record an append would make.
  auto& other = tables.current()->table();
  ASSERT_TRUE(other.lock_record(2));
  // Comparing the whole file catches a refused append that already changed the count in the header
  // or added a record.
  const std::string before = read_bytes(dir / "MIXED.DBF");
  tables.select(1);
  EXPECT_FALSE(tables.append_blank());
  EXPECT_TRUE(tables.neterr());
  EXPECT_EQ(read_bytes(dir / "MIXED.DBF"), before);
  // A refused append must not move the pointer to the record it failed to make.
  EXPECT_EQ(tables.recno(), 1u);  // still on the record it stood on
  other.unlock_record(2);
  EXPECT_TRUE(tables.append_blank());
  EXPECT_FALSE(tables.neterr());
  EXPECT_EQ(tables.recno(), 2u);
}

// An append with values and a change of several fields are each one write
// of the whole record (the append's second write is the count), so no other
// open ever reads the record blank or with only some fields changed.
TEST_F(WorkAreasTest, AnAppendWithValuesAndAChangeOfSeveralFieldsWriteTheRecordOnce) {
  open_mixed();
  auto writes_to_table = [&](const std::function<void()>& change) {
    ScopedFault count(Fault(FileCall::write, 1000, EIO).on_paths_with("MIXED.DBF"));
    change();
    return FaultPlan::calls();
  };
  EXPECT_EQ(writes_to_table([&] {
    EXPECT_TRUE(tables.append_record({{"TEXT", std::string("abc")},
                                      {"DAY", Date::from_ymd(2026, 3, 7)},
                                      {"AMOUNT", 1.5},
                                      {"FLAG", true},
                                      {"NOTE", std::string("a note")}}));
  }), 2);
  EXPECT_EQ(tables.current()->record().substr(0, 22), " abc  20260307   1.50T");
  EXPECT_EQ(tables.get("NOTE"), Value(std::string("a note")));
  // The new record is current and locked for this area.
  EXPECT_EQ(tables.recno(), 1u);
  EXPECT_TRUE(tables.current()->may_write());
  EXPECT_EQ(writes_to_table([&] {
    tables.put_fields({{"TEXT", std::string("de")}, {"AMOUNT", -2.0}, {"FLAG", false}});
  }), 1);
  // A memo rewritten over its old blocks leaves the record alone.
  EXPECT_EQ(writes_to_table([&] { tables.put_fields({{"NOTE", std::string("b note")}}); }), 0);
  EXPECT_TRUE(take().empty());
  tables.select(2);
  ASSERT_TRUE(tables.use("MIXED", false));
  EXPECT_EQ(tables.current()->record().substr(0, 22), " de   20260307  -2.00F");
  EXPECT_EQ(tables.get("NOTE"), Value(std::string("b note")));
  // Another area cannot lock the new record until its appender lets go.
  EXPECT_FALSE(tables.rlock());
}

TEST_F(WorkAreasTest, AnAppendOrAChangeWithAValueThatCannotBeStoredWritesNothing) {
  open_mixed();
  ASSERT_TRUE(tables.append_record({{"TEXT", std::string("first")}}));
  const std::string table = read_bytes(dir / "MIXED.DBF");
  const std::string memo = read_bytes(dir / "MIXED.DBT");
  const struct {
    const char* what;
    FieldValues values;
    const char* error;
  } cases[] = {
      {"a field the table lacks", {{"TEXT", std::string("x")}, {"MISSING", 1.0}}, "undefined identifier"},
      {"a number for a text", {{"NOTE", std::string("x")}, {"TEXT", 1.0}}, "type mismatch"},
      {"a number for a memo", {{"TEXT", std::string("x")}, {"NOTE", 1.0}}, "type mismatch"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(tables.append_record(c.values));
    tables.put_fields(c.values);
    const auto raised = take();
    ASSERT_EQ(raised.size(), 2u);
    EXPECT_EQ(raised[0].description, c.error);
    EXPECT_EQ(raised[1].description, c.error);
    EXPECT_EQ(read_bytes(dir / "MIXED.DBF"), table);
    EXPECT_EQ(read_bytes(dir / "MIXED.DBT"), memo);
    EXPECT_EQ(tables.reccount(), 1u);
  }
}

TEST_F(WorkAreasTest, RecordLocksOfTwoAreasExcludeEachOther) {
  open_mixed();
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(tables.append_blank());
  // The last append left record 2 locked; the test needs both records free.
  tables.unlock();
  tables.go_to(1);
  ASSERT_TRUE(tables.rlock());
  tables.select(2);
  ASSERT_TRUE(tables.use("MIXED", false));
  tables.go_to(1);
  EXPECT_FALSE(tables.rlock());
  // One record held by another area is enough to refuse a lock on the whole file.
  EXPECT_FALSE(tables.flock());
  tables.go_to(2);
  EXPECT_TRUE(tables.rlock());
  // Locking another record releases the area's first lock.
  tables.select(1);
  tables.go_to(2);
  // The area gives up its old lock before trying for the new one, so a failed attempt leaves it
  // with none. A caller that still needs its first record must lock it again.
  EXPECT_FALSE(tables.rlock());  // area 2 holds it; area 1 released record 1
  tables.select(2);
  tables.go_to(1);
  // Succeeds only because area 1's failed attempt let go of record 1.
  EXPECT_TRUE(tables.rlock());
  // Closing area 1 leaves area 2's lock in place.
  tables.select(1);
  tables.close();
  // Opened again to ask from a fresh open: if closing had dropped area 2's lock, the rlock below
  // would succeed.
  ASSERT_TRUE(tables.use("MIXED", false));
  tables.go_to(1);
  EXPECT_FALSE(tables.rlock());
  tables.select(2);
  tables.unlock();
  tables.select(1);
  EXPECT_TRUE(tables.rlock());
}

// The waiting lock waits only while another station holds the record: a free
// record is locked at once, and an area with no table answers false instead
// of asking without end.
TEST_F(WorkAreasTest, AWaitingRecordLockWaitsOnlyForAnotherHolder) {
  open_mixed();
  ASSERT_TRUE(tables.append_blank());
  tables.unlock();
  const Clock::TimePoint before = clock.now();
  EXPECT_TRUE(tables.rlock_waiting());
  // The bench's clock has not moved, so no waiting time was spent on a free record.
  EXPECT_EQ(clock.now(), before);
  tables.select(5);
  EXPECT_FALSE(tables.rlock_waiting());
}

// Every wait of the engine on another holder's lock leaves with Hangup once
// the program is asked to end: the record lock of a write, the header lock of
// an append and the build lock of a missing index.
TEST_F(WorkAreasTest, EveryLockWaitLeavesOnceTheProgramIsAskedToEnd) {
  open_mixed();
  ASSERT_TRUE(tables.append_blank());
  tables.unlock();
  tables.go_to(1);
  // The other holder: an open of its own on the table.
  const int other = ::open((dir.path() / "MIXED.DBF").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(other, 0);
  struct Case {
    const char* what;
    off_t lock;
    std::function<void()> wait;
  } cases[] = {
      {"the record lock", record_lock_offset(1), [&] { tables.rlock_waiting(); }},
      {"the header lock", kHeaderLock, [&] { tables.append_blank(); }},
      {"the index build lock", kIndexBuildLock, [&] { tables.index_on_missing("TEXT", "MIXED.NTX"); }},
      {"the key add lock", kKeyAddLock,
       [&] {
         release_lock(other, kKeyAddLock, 1);
         tables.index_on("TEXT", "MIXED.NTX");  // the index the add looks in
         ASSERT_TRUE(try_lock(other, kKeyAddLock, 1, LockMode::exclusive).is_ok());
         tables.seek_or_append("NEW", {{"TEXT", std::string("NEW")}});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(try_lock(other, c.lock, 1, LockMode::exclusive).is_ok());
    stop_request::raise();
    EXPECT_THROW(c.wait(), Hangup);
    stop_request::clear();
    release_lock(other, c.lock, 1);
    tables.unlock();
  }
  ::close(other);
  tables.refresh();
  EXPECT_EQ(tables.reccount(), 1u);
}

TEST_F(WorkAreasTest, OpenErrorsNameTheDosFileAndRetryWhileAnsweredTrue) {
  tables.select(3);
  EXPECT_FALSE(tables.use("\\DATA\\NOSUCH"));
  auto raised = take();
  ASSERT_EQ(raised.size(), 1u);
  EXPECT_EQ(raised[0].kind, ErrorKind::open);
  EXPECT_EQ(raised[0].description, "open error");
  EXPECT_EQ(raised[0].model, "USE");
  EXPECT_EQ(raised[0].detail, "\\DATA\\NOSUCH.DBF");
  EXPECT_EQ(raised[0].os_error, ENOENT);
  EXPECT_FALSE(tables.neterr());
  EXPECT_FALSE(tables.used());

  // The procedure makes the file and answers true: the open is tried again.
  respond = [&](const testing::Raised&) -> bool {
    tables.create("LATE.TXT", {{"A", FieldType::character, 1, 0}});
    return true;
  };
  EXPECT_TRUE(tables.use("LATE.TXT"));
  EXPECT_EQ(take().size(), 1u);
}

TEST_F(WorkAreasTest, SharedAndExclusiveOpensRefuseEachOther) {
  open_mixed(true);
  tables.select(2);
  EXPECT_FALSE(tables.use("MIXED", false));
  // The refused open sets neterr and also raises an error that names the file.
  EXPECT_TRUE(tables.neterr());
  EXPECT_FALSE(tables.used());
  auto raised = take();
  ASSERT_EQ(raised.size(), 1u);
  EXPECT_EQ(raised[0].model, "USE");
  EXPECT_EQ(raised[0].detail, "\\MIXED.DBF");

  tables.select(1);
  // Area 1's own exclusive open is given up first, otherwise it would stand in the way of this
  // shared one.
  ASSERT_TRUE(tables.use("MIXED", false));  // reopened shared
  EXPECT_FALSE(tables.neterr());
  tables.select(2);
  EXPECT_FALSE(tables.use("MIXED", true));
  EXPECT_TRUE(tables.neterr());
  EXPECT_TRUE(tables.use("MIXED", false));
  EXPECT_FALSE(tables.neterr());
}

TEST_F(WorkAreasTest, WithoutErrorProceduresARefusedOpenIsSkipped) {
  RoutineStack stack;
  // A dispatcher with no procedures set. A second set of work areas uses it on the same files,
  // while the fixture's own areas hold the table exclusively.
  ErrorDispatch bare(stack);
  WorkAreas plain(paths, bare, clock);
  open_mixed(true);
  plain.select(1);
  EXPECT_FALSE(plain.use("MIXED", false));
  EXPECT_TRUE(plain.neterr());
  // A file that does not exist is not skipped like a refused open: without a procedure to answer,
  // the error ends in a Break.
  EXPECT_THROW(plain.use("NOSUCH"), Break);
}

TEST_F(WorkAreasTest, MemosAreRewrittenInPlaceWhenTheyFit) {
  open_mixed();
  ASSERT_TRUE(tables.append_blank());
  const std::string long_text(700, 'x');  // two blocks
  tables.put("NOTE", long_text);
  const auto size = std::filesystem::file_size(dir / "MIXED.DBT");
  // Block 0 is the memo file's header, and the 700 characters with their two closing bytes take
  // two blocks of 512.
  EXPECT_EQ(size, 3u * 512u);
  // The record holds only the number of the memo's first block, right-aligned in ten places.
  const std::string block = tables.current()->record().substr(22, 10);
  EXPECT_EQ(block, "         1");

  tables.put("NOTE", std::string(1000, 'y'));  // 1002 bytes fit in the two blocks
  EXPECT_EQ(std::filesystem::file_size(dir / "MIXED.DBT"), size);
  EXPECT_EQ(tables.current()->record().substr(22, 10), block);
  EXPECT_EQ(tables.get("NOTE"), Value(std::string(1000, 'y')));

  // 1102 bytes with the closing ones, more than the 1024 of the two blocks. The file had blocks 0
  // to 2, so the new memo starts at 3.
  tables.put("NOTE", std::string(1100, 'z'));  // needs three: appended at block 3
  EXPECT_EQ(tables.current()->record().substr(22, 10), "         3");
  EXPECT_EQ(tables.get("NOTE"), Value(std::string(1100, 'z')));

  // The literal is split because the b would otherwise be read as another hexadecimal digit.
  tables.put("NOTE", std::string("a\x1A" "b"));  // the end mark is dropped
  EXPECT_EQ(tables.get("NOTE"), Value(std::string("ab")));
  tables.put("NOTE", std::string());
  // An empty memo has no block: the number goes back to blanks, as in a new record.
  EXPECT_EQ(tables.current()->record().substr(22, 10), std::string(10, ' '));
  EXPECT_EQ(tables.get("NOTE"), Value(std::string()));
  EXPECT_TRUE(take().empty());
}

TEST_F(WorkAreasTest, LocateFindsTheFirstMatchOrStopsAtTheEnd) {
  tables.create("P", password_fields());
  ASSERT_TRUE(tables.use("P", true));
  const char* names[] = {"ALPHA", "MASTER", "BETA", "MASTERS"};
  for (const char* n : names) {
    ASSERT_TRUE(tables.append_blank());
    tables.put("NAME", std::string(n));
  }
  tables.go_top();
  auto starts_with = [](std::string prefix) {
    // The prefix is copied into the inner function, which is called after starts_with has
    // returned. Field 0 is NAME.
    return [prefix](const RecordView& r) { return r.raw(0).substr(0, prefix.size()) == prefix; };
  };
  EXPECT_TRUE(tables.locate(starts_with("MASTER")));
  EXPECT_TRUE(tables.found());
  // MASTERS in record 4 begins the same way, but the first match wins.
  EXPECT_EQ(tables.recno(), 2u);
  EXPECT_FALSE(tables.locate(starts_with("GAMMA")));
  EXPECT_FALSE(tables.found());
  EXPECT_TRUE(tables.eof());
  // No match leaves the area one past its four records.
  EXPECT_EQ(tables.recno(), 5u);
}

TEST_F(WorkAreasTest, CreateFromAStructureTable) {
  // Each built in a temporary the caller holds under its live lock.
  auto structure_made = TempFile::create(dir.path(), "VS", ".$$T");
  auto table_made = TempFile::create(dir.path(), "NT", ".$$T");
  ASSERT_TRUE(structure_made && table_made);
  std::optional<TempFile> structure(std::move(*structure_made)), made(std::move(*table_made));
  const std::string structure_name = structure->path().filename().string();
  const std::string made_name = "\\" + made->path().filename().string();
  ASSERT_TRUE(tables.create_structure_table(*structure, structure_name));
  ASSERT_TRUE(tables.used());
  EXPECT_EQ(tables.field_count(), 4);
  EXPECT_EQ(tables.field(2), (FieldSpec{"FIELD_LEN", FieldType::numeric, 3, 0}));
  struct Row {
    const char* name;
    const char* type;
    double len;
  } rows[] = {{"NAME", "C", 30}, {"WHEN", "D", 8}, {"COST", "N", 9}};
  for (const auto& r : rows) {
    ASSERT_TRUE(tables.append_blank());
    tables.put("FIELD_NAME", std::string(r.name));
    tables.put("FIELD_TYPE", std::string(r.type));
    tables.put("FIELD_LEN", r.len);
  }
  tables.put("FIELD_DEC", 2.0);
  tables.close();
  ASSERT_TRUE(tables.create_from(*made, made_name, structure_name));
  EXPECT_TRUE(take().empty());
  ASSERT_TRUE(tables.used());
  ASSERT_EQ(tables.field_count(), 3);
  EXPECT_EQ(tables.field(0), (FieldSpec{"NAME", FieldType::character, 30, 0}));
  EXPECT_EQ(tables.field(1), (FieldSpec{"WHEN", FieldType::date, 8, 0}));
  EXPECT_EQ(tables.field(2), (FieldSpec{"COST", FieldType::numeric, 9, 2}));
  EXPECT_EQ(tables.reccount(), 0u);
  // Open exclusively: another area is refused.
  tables.select(2);
  EXPECT_FALSE(tables.use(made_name, false));
  EXPECT_TRUE(tables.neterr());
  // Both stay the files their creator locked: neither passes for stale.
  EXPECT_TRUE(std::filesystem::is_regular_file(structure->path()));
  const struct timespec long_ago[2] = {{1000, 0}, {1000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, made->path().c_str(), long_ago, 0), 0);
  tables.select(1);
  tables.close();
  EXPECT_FALSE(TempFile::is_stale(made->path()));
  made.reset();
  structure.reset();
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(WorkAreasTest, CreateRefusesFieldListsThatAreNoTable) {
  // Three lists, each broken in one way: a width that does not fit the single byte a DBF has for
  // it, a name that begins with a digit, and four decimals in five places, which leave room for
  // the point but for no digit before it.
  tables.create("BAD", {{"NAME", FieldType::character, 300, 0}});
  tables.create("BAD", {{"1NAME", FieldType::character, 3, 0}});
  tables.create("BAD", {{"A", FieldType::numeric, 5, 4}});
  auto raised = take();
  ASSERT_EQ(raised.size(), 3u);
  for (const auto& r : raised) EXPECT_EQ(r.description, "field definition error");
  // The lists are checked before anything is written, so no file is left behind.
  EXPECT_FALSE(std::filesystem::exists(dir / "BAD.DBF"));
}

TEST_F(WorkAreasTest, CreateInAMissingDirectoryIsAnOpenError) {
  // The missing directory is not made. The error names the call and the full DOS name with its
  // extension, and carries the system's error number.
  tables.create("\\NODIR\\T", password_fields());
  auto raised = take();
  ASSERT_EQ(raised.size(), 1u);
  EXPECT_EQ(raised[0].model, "CREATE");
  EXPECT_EQ(raised[0].detail, "\\NODIR\\T.DBF");
  EXPECT_EQ(raised[0].os_error, ENOENT);
}

}  // namespace
}  // namespace varn::db

// Indexes through the work areas: building with per-key calls, order of
// movement, seek, and keeping every open index right on append and put.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "platform/db/db_fixture.h"
#include "platform/db/ntx_index.h"
#include "platform/db/ntx_verifier.h"
#include "platform/db/work_area.h"

namespace varn::db {
namespace {

using testing::DbBench;
using testing::read_bytes;
using testing::write_bytes;

// Gives each test a table H of 20 records, open shared, whose key order is the reverse of its
// record order: record 1 holds K099 and record 20 holds K080. A move that followed record numbers
// instead of the index would show at once. Errors raised by the work areas are collected and
// fetched with take(), so a test that expects none checks that it is empty.
class IndexTest : public ::testing::Test, public DbBench {
 protected:
  void SetUp() override {
    // A use() that names no mode then opens shared, which lets a second area open the same table
    // later.
    tables.set_exclusive(false);
    tables.create("H", {{"KEY", FieldType::character, 4, 0},
                        {"AMOUNT", FieldType::numeric, 5, 1},
                        {"NOTE", FieldType::memo, 10, 0}});
    ASSERT_TRUE(tables.use("H"));
    // Keys in an order unlike the records': record r holds 100 - r.
    for (int r = 1; r <= 20; ++r) put_new(key(100 - r), r);
  }
  static std::string key(int n) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "K%03d", n);
    return buf;
  }
  void put_new(const std::string& k, double amount) {
    // On a shared table the append leaves the new record locked, which the puts need; unlock must
    // come after them. An index that is open takes in the key during these steps.
    ASSERT_TRUE(tables.append_blank());
    tables.put("KEY", k);
    tables.put("AMOUNT", amount);
    tables.unlock();
  }
  std::string current_key() { return std::get<std::string>(tables.get("KEY")); }
  // The index's entries must be exactly the table's (key, record) pairs.
  void expect_index_matches_table(const std::string& file) {
    // The pairs are collected in record order and handed over unsorted. The records come from the
    // table by number, not by moving the area, so the index under test has no part in what is
    // expected of it.
    std::vector<IndexEntry> expected;
    WorkArea* a = tables.current();
    for (uint32_t r = 1; r <= a->reccount(); ++r) {
      std::string bytes;
      ASSERT_TRUE(a->table().read_record(r, bytes));
      // Byte 0 of a record is the deletion mark, so KEY, the first field, fills bytes 1 to 4.
      expected.push_back({bytes.substr(1, 4), r});
    }
    NtxVerifyOptions options;
    // The options keep only a pointer, so the list has to live until verify_ntx returns.
    options.expected = &expected;
    auto report = verify_ntx(dir / file, options);
    EXPECT_TRUE(report) << report.status().to_string();
  }
};

TEST_F(IndexTest, IndexOnCallsBackForEveryRecordAndOrdersTheMoves) {
  std::vector<uint32_t> keyed;
  int function_calls = 0;
  // The function adds nothing to the key, which stays four characters wide; it is there to be
  // counted.
  tables.register_function("FCINDEX", [&]() -> Value {
    ++function_calls;
    return std::string();
  });
  tables.index_on("KEY+FCINDEX()", "H", [&] { keyed.push_back(tables.recno()); });
  ASSERT_TRUE(take().empty());
  ASSERT_EQ(keyed.size(), 20u);
  // While building, the area stands on each record in turn, in record order, when the callback
  // runs.
  for (uint32_t r = 0; r < 20; ++r) EXPECT_EQ(keyed[r], r + 1);
  // Only a lower bound is checked, as the expression may also be evaluated apart from the pass
  // over the records.
  EXPECT_GE(function_calls, 20);
  // The expression is stored as given.
  EXPECT_EQ(read_bytes(dir / "H.NTX").substr(22, 14), std::string("KEY+FCINDEX()") + '\0');

  EXPECT_EQ(tables.recno(), 20u);  // K080, the smallest key
  std::vector<std::string> walked;
  for (; !tables.eof(); tables.skip()) walked.push_back(current_key());
  ASSERT_EQ(walked.size(), 20u);
  EXPECT_TRUE(std::is_sorted(walked.begin(), walked.end()));
  // From the end of the table one step back is the last key in index order, not the last record.
  tables.skip(-1);
  EXPECT_EQ(current_key(), "K099");
  tables.go_top();
  // Moving back from the first key sets bof and leaves the area on that key.
  tables.skip(-1);
  EXPECT_TRUE(tables.bof());
  EXPECT_EQ(current_key(), "K080");
  tables.go_bottom();
  EXPECT_EQ(tables.recno(), 1u);
  // Three keys back from K099.
  tables.skip(-3);
  EXPECT_EQ(current_key(), "K096");
}

TEST_F(IndexTest, AMissingIndexIsBuiltOnceAndAnIndexThereIsOpenedAsItStands) {
  int keyed = 0;
  tables.index_on_missing("KEY", "H", [&] { ++keyed; });
  ASSERT_TRUE(take().empty());
  EXPECT_EQ(keyed, 20);
  const std::string built = read_bytes(dir / "H.NTX");
  ASSERT_TRUE(tables.append_blank());
  tables.put("KEY", std::string("K000"));
  tables.unlock();
  const std::string grown = read_bytes(dir / "H.NTX");
  // The append went into the open index, so the file now differs from what was first built. The
  // later comparison with these bytes then shows that opening it changed nothing.
  ASSERT_NE(grown, built);

  // Another station's index stands there now: opened, not built again.
  tables.close_indexes();
  // The counter is cleared so that a second build would be seen; the index file exists, so the
  // callback must not run.
  keyed = 0;
  tables.index_on_missing("KEY", "H", [&] { ++keyed; });
  ASSERT_TRUE(take().empty());
  EXPECT_EQ(keyed, 0);
  EXPECT_EQ(read_bytes(dir / "H.NTX"), grown);
  EXPECT_TRUE(tables.seek("K000"));
  EXPECT_EQ(tables.recno(), 21u);
}

TEST_F(IndexTest, SeekExactPartialSoftAndMissing) {
  tables.index_on("KEY", "H");
  // Record r holds 100 - r, so K090 is record 10.
  EXPECT_TRUE(tables.seek("K090"));
  EXPECT_TRUE(tables.found());
  EXPECT_EQ(tables.recno(), 10u);
  EXPECT_TRUE(tables.seek("K09"));  // a partial key finds the first it begins
  EXPECT_EQ(current_key(), "K090");
  EXPECT_TRUE(tables.seek("K0855"));  // longer than the key: cut to its width
  EXPECT_EQ(current_key(), "K085");
  // Cut to four characters this is K050, which no record holds; a seek that is not soft then goes
  // to the end of the table.
  EXPECT_FALSE(tables.seek("K0505"));
  EXPECT_TRUE(tables.eof());
  // Cut to K079, just below the smallest key. A soft seek still answers false but stops on the
  // next key, K080.
  EXPECT_FALSE(tables.seek("K0795", true));  // soft: the next greater key
  EXPECT_FALSE(tables.found());
  EXPECT_EQ(current_key(), "K080");
  EXPECT_FALSE(tables.seek("Z", true));
  EXPECT_TRUE(tables.eof());
  EXPECT_TRUE(take().empty());
}

TEST_F(IndexTest, AppendsAndKeyChangesKeepEveryOpenIndexRight) {
  tables.index_on("KEY", "H");
  put_new("A000", 1);
  // Record 15 already holds K085, so this entry differs from the other only in its record number,
  // 22.
  put_new("K085", 2);  // a duplicate key
  tables.go_to(5);
  ASSERT_TRUE(tables.rlock());
  // Record 5 held K095. The old entry has to go as the new one comes in, or the seek for K095
  // below would still find it.
  tables.put("KEY", std::string("Z999"));
  tables.put("AMOUNT", 3.0);  // not in the key: the index stays as it is
  tables.unlock();
  ASSERT_TRUE(take().empty());
  expect_index_matches_table("H.NTX");
  EXPECT_TRUE(tables.seek("Z999"));
  EXPECT_EQ(tables.recno(), 5u);
  EXPECT_FALSE(tables.seek("K095"));

  // Another area with the same index open sees and keeps the same tree.
  tables.select(2);
  ASSERT_TRUE(tables.use("H"));
  tables.set_index("H");
  put_new("B111", 4);
  tables.select(1);
  EXPECT_TRUE(tables.seek("B111"));
  // 20 records from the set-up, two appended in area 1 and this one from area 2.
  EXPECT_EQ(tables.recno(), 23u);
  expect_index_matches_table("H.NTX");
}

// A key the index lacks is added once, its record whole; a key there is
// found; while another open holds the adding of keys (a station stopped in
// its add) the add is refused after a while, writing nothing.
TEST_F(IndexTest, SeekOrAppendAddsAMissingKeyOnceAndFindsOneThere) {
  using Keyed = WorkAreas::KeyedAppend;
  tables.index_on("KEY", "H");
  EXPECT_EQ(tables.seek_or_append("N001", {{"KEY", std::string("N001")}, {"AMOUNT", 2.5}}), Keyed::added);
  EXPECT_EQ(tables.recno(), 21u);
  EXPECT_TRUE(tables.current()->may_write());  // locked for this area
  EXPECT_EQ(tables.get("AMOUNT"), Value(2.5));
  tables.unlock();
  EXPECT_EQ(tables.seek_or_append("K085", {{"KEY", std::string("K085")}}), Keyed::found);
  EXPECT_EQ(tables.recno(), 15u);
  EXPECT_EQ(tables.seek_or_append("N001", {{"KEY", std::string("N001")}}), Keyed::found);
  EXPECT_EQ(tables.recno(), 21u);
  ASSERT_TRUE(take().empty());

  tables.select(2);
  ASSERT_TRUE(tables.use("H"));
  ASSERT_TRUE(tables.current()->table().lock_key_add(clock));
  tables.select(1);
  const std::string before = read_bytes(dir / "H.DBF");
  const Clock::TimePoint start = clock.now();
  EXPECT_EQ(tables.seek_or_append("N002", {{"KEY", std::string("N002")}}), Keyed::refused);
  EXPECT_TRUE(tables.neterr());
  EXPECT_GE(clock.now() - start, std::chrono::seconds(2));
  EXPECT_EQ(read_bytes(dir / "H.DBF"), before);
  // Found keys need no lock.
  EXPECT_EQ(tables.seek_or_append("N001", {{"KEY", std::string("N001")}}), Keyed::found);
  tables.select(2);
  tables.current()->table().unlock_key_add();
  tables.select(1);
  EXPECT_EQ(tables.seek_or_append("N002", {{"KEY", std::string("N002")}}), Keyed::added);
  EXPECT_FALSE(tables.neterr());
  ASSERT_TRUE(take().empty());
  expect_index_matches_table("H.NTX");
}

TEST_F(IndexTest, SetIndexTakesTheKeyFromTheFileAfterItsSuffixIsCut) {
  tables.register_function("FCINDEX", [] { return Value(std::string()); });
  tables.index_on("KEY+FCINDEX()", "H.IDX");
  tables.close_indexes();
  // Cut the stored expression back to the plain key, as the progress
  // display's caller does.
  std::string bytes = read_bytes(dir / "H.IDX");
  // The expression starts at byte 22: the three letters of KEY stay, and the ten characters of the
  // suffix become zero.
  std::fill(bytes.begin() + 22 + 3, bytes.begin() + 22 + 13, '\0');
  write_bytes(dir / "H.IDX", bytes);
  tables.set_index("H.IDX");
  ASSERT_TRUE(take().empty());
  EXPECT_EQ(current_key(), "K080");
  // This append computes its key from the expression read from the file, so it shows that the
  // shortened expression is in use.
  put_new("C000", 5);
  expect_index_matches_table("H.IDX");
}

// An index made (by another tool) with keys of another width than its
// expression gives on this table is not used: seeks would compare cut keys.
TEST_F(IndexTest, AnIndexWhoseKeySizeDisagreesWithItsExpressionIsCorrupted) {
  // On this table KEY is 4 wide and AMOUNT 5. Both a wider and a narrower key size must be
  // refused.
  const struct {
    const char* expression;
    int key_size;
    bool used;
  } cases[] = {{"KEY", 4, true}, {"KEY", 10, false}, {"KEY", 2, false},
               {"AMOUNT", 5, true}, {"AMOUNT", 10, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.expression) + " " + std::to_string(c.key_size));
    uint32_t next = 0;
    auto built = NtxIndex::build(dir / "W.NTX", {c.expression, c.key_size, 0, false},
                                 [&](std::string& k, uint32_t& recno) {
                                   if (next == 20) return false;
                                   // The counter goes up before it is used, so the first pair is
                                   // K99 with record 1. The key text does not matter here, only
                                   // the width given in the layout.
                                   k = "K" + std::to_string(100 - ++next);
                                   recno = next;
                                   return true;
                                 });
    ASSERT_TRUE(built) << built.status().to_string();
    // Lets go of the built index before the work area opens the same file.
    built.value().reset();
    tables.set_index("W");
    auto raised = take();
    if (c.used) {
      EXPECT_TRUE(raised.empty());
      EXPECT_TRUE(tables.current()->has_index());
    } else {
      ASSERT_EQ(raised.size(), 1u);
      EXPECT_EQ(raised[0].description, "index file corrupted");
      EXPECT_FALSE(tables.current()->has_index());
    }
    tables.close_indexes();
  }
}

TEST_F(IndexTest, ExpressionTypes) {
  // U is the answer for an unknown field, for operands of different types and for a function that
  // is not registered; field names are found in either case.
  struct Case {
    const char* expression;
    char type;
  } cases[] = {{"KEY", 'C'},           {"key+'x'", 'C'},   {"AMOUNT", 'N'},
               {"NOTE", 'M'},          {"NOPE", 'U'},      {"KEY+AMOUNT", 'U'},
               {"KEY+FCINDEX()", 'U'}};  // not registered here
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expression);
    EXPECT_EQ(tables.expression_type(c.expression), c.type);
  }
  tables.register_function("FNINDEX", [] { return Value(0.0); });
  EXPECT_EQ(tables.expression_type("AMOUNT+FNINDEX()"), 'N');
}

TEST_F(IndexTest, IndexErrors) {
  // No index is open yet, which is the first of the four errors. Each call returns after raising
  // its error, so all four are collected in the order of the calls.
  tables.seek("K");
  tables.index_on("NOPE", "X");
  tables.set_index("MISSING");
  // 100 bytes are too few even for the 1024-byte header.
  write_bytes(dir / "BAD.NTX", std::string(100, '\x01'));
  tables.set_index("BAD");
  auto raised = take();
  ASSERT_EQ(raised.size(), 4u);
  EXPECT_EQ(raised[0].description, "index required");
  EXPECT_EQ(raised[1].description, "undefined identifier");
  EXPECT_EQ(raised[1].detail, "NOPE");
  EXPECT_EQ(raised[2].kind, ErrorKind::open);
  EXPECT_EQ(raised[2].detail, "\\MISSING.NTX");
  EXPECT_EQ(raised[3].description, "index file corrupted");
  EXPECT_FALSE(std::filesystem::exists(dir / "X.NTX"));
}

TEST_F(IndexTest, NumericAndEmptyTables) {
  tables.index_on("AMOUNT", "N");
  tables.go_top();
  EXPECT_EQ(tables.get("AMOUNT"), Value(1.0));
  tables.go_bottom();
  // As unpadded text 9.0 would sort last; 20.0 standing there shows that the keys follow the
  // numbers' order.
  EXPECT_EQ(tables.get("AMOUNT"), Value(20.0));
  // Two little-endian 16-bit numbers, the key size 5 and the decimals 1. The length is given
  // because the text contains zero bytes.
  EXPECT_EQ(read_bytes(dir / "N.NTX").substr(14, 4), std::string("\x05\0\x01\0", 4));

  tables.create("E", {{"KEY", FieldType::character, 4, 0}});
  ASSERT_TRUE(tables.use("E"));
  int calls = 0;
  // With no records the callback never runs, yet the index must be open and take the key put
  // below.
  tables.index_on("KEY", "E", [&] { ++calls; });
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(tables.eof());
  EXPECT_TRUE(tables.bof());
  ASSERT_TRUE(tables.append_blank());
  tables.put("KEY", std::string("ONLY"));
  tables.go_top();
  EXPECT_EQ(current_key(), "ONLY");
  EXPECT_TRUE(take().empty());
}

}  // namespace
}  // namespace varn::db

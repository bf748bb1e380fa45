/*
 * Drives dbedit over real tables and checks the drawn grid, the record and column it ends on, and
 * the calls it makes to its user function. A test fills a table, queues keys that finish with one
 * that ends the browse, and then calls browse_selected. The user function built by browse() logs
 * its calls in calls, so a test can compare the whole sequence of modes, columns and record
 * numbers. The fixture's screen, tables and calls last through a test, so loops set the record
 * pointer or clear the log again before the next browse where they depend on it.
 */
#include "widgets/table_browse.h"
#include "widgets/work_area_rows.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "input_fixture.h"
#include "support/error_answers.h"
#include "support/test_bytes.h"

namespace varn {
namespace {

using db::FieldSpec;
using db::FieldType;
using testing::InputTestOn;
using testing::TablesStack;
using testing::Keys;
using testing::pad;
using testing::Snapshot;

// One call of the user function: the mode and column it was given, the column counting from 1, and
// the record that was current at that moment.
struct Call {
  int mode, column;
  uint32_t recno;
  friend bool operator==(const Call&, const Call&) = default;
};
std::ostream& operator<<(std::ostream& os, const Call& c) {
  return os << "{" << c.mode << "," << c.column << ",#" << c.recno << "}";
}

class BrowseTest : public InputTestOn<TablesStack> {
 protected:
  db::WorkAreas& tables = platform.tables;

  // Browses the selected work area.
  void browse_selected(const TableBrowse& b, Where where = Where::current()) {
    WorkAreaRows rows(tables);
    dbedit(screen, keyboard, rows, b, where);
  }

  void make_table(const std::string& name, const std::vector<FieldSpec>& fields) {
    tables.create(name, fields);
    // A failed ASSERT leaves only this helper, not the test that called it, so the test would go
    // on without the table.
    ASSERT_TRUE(tables.use(name));
  }
  // A table of one character field NAME holding R01, R02 ...
  void numbered_table(int records, const std::string& name = "NUMBERED") {
    make_table(name, {{"NAME", FieldType::character, 6, 0}});
    for (int i = 1; i <= records; ++i) {
      char label[16];
      std::snprintf(label, sizeof label, "R%02d", i);
      ASSERT_TRUE(tables.append_blank());
      tables.put("NAME", std::string(label));
    }
    // Appending leaves the last record current, while the tests count their moves from record 1.
    tables.go_top();
  }

  // A browse whose user function records every call, ends on Escape, and
  // otherwise answers what on_call says (1 when unset).
  TableBrowse browse(Rect rect, std::vector<std::string> columns = {}) {
    TableBrowse b;
    b.rect = rect;
    b.columns = std::move(columns);
    // The lambda holds this, so the returned browse must not outlive the fixture.
    b.user_function = [this](int mode, int column) -> int {
      // Logged before the answer is chosen, so the call that ends the browse is in the list too,
      // as its last entry.
      calls.push_back({mode, column, tables.recno()});
      // Escape is answered before on_call is asked, so a test's own answers cannot keep the browse
      // from ending.
      if (mode == BrowseMode::other_key && keyboard.last_key() == key::kEscape)
        return BrowseAnswer::end;
      return on_call ? on_call(mode) : BrowseAnswer::go_on;
    };
    return b;
  }

  std::vector<Call> calls;
  std::function<int(int mode)> on_call;
};

TEST_F(BrowseTest, GridWithHeadingsSeparatorsAndTheCurrentCell) {
  make_table("PEOPLE", {{"NAME", FieldType::character, 6, 0},
                        {"AGE", FieldType::numeric, 3, 0},
                        {"BORN", FieldType::date, 8, 0},
                        {"OK", FieldType::logical, 1, 0}});
  struct Person {
    const char* name;
    double age;
    Date born;
    bool ok;
  };
  for (const Person& p : {Person{"ALICE", 30, Date::from_ymd(1999, 1, 2), true},
                          Person{"BOB", 7, Date::from_ymd(2019, 12, 31), false}}) {
    ASSERT_TRUE(tables.append_blank());
    tables.put("NAME", std::string(p.name));
    tables.put("AGE", p.age);
    tables.put("BORN", p.born);
    tables.put("OK", p.ok);
  }
  tables.delete_record();  // marked records show like the others
  tables.go_top();
  type({key::kEscape});
  browse_selected(browse({5, 10, 11, 50}));

  // Rows 5 and 6 hold the headings and the upper line and row 11 the lower line, which leaves rows
  // 7 to 10 for data; two records fill half of them.
  EXPECT_EQ(text_rows(screen, 5, 11),
            Rows({
                "          NAME     AGE   BORN       OK                                          ",
                "          ───────╥─────╥──────────╥────────────────                             ",
                "          ALICE  ║  30 ║ 01/02/99 ║ T                                           ",
                "          BOB    ║   7 ║ 12/31/19 ║ F                                           ",
                "                 ║     ║          ║                                             ",
                "                 ║     ║          ║                                             ",
                "          ───────╨─────╨──────────╨────────────────                             ",
            }));
  // Only the current cell is highlighted, over the full field width: NAME is 6 wide, so the blank
  // after ALICE is included.
  EXPECT_EQ(attr_hex(screen, 7), hex(standard(), 10) + hex(enhanced(), 6) + hex(standard(), 64));
  EXPECT_EQ(attr_hex(screen, 8), hex(standard(), 80));
  EXPECT_EQ(screen.row(), 7);
  EXPECT_EQ(screen.col(), 10);
}

TEST_F(BrowseTest, UserFunctionModesAndHotKeys) {
  numbered_table(3);
  std::vector<WaitState> help;
  keyboard.bind(key::kF1, [&](const WaitState& w) { help.push_back(w); });
  type({key::kUp, key::kDown, key::kDown, key::kDown, "x", key::kRight, key::kF1, key::kEscape});
  // Kept on one line so that __LINE__ is the line of the call. NAME is listed twice to give Right
  // a second column to move to in a table of one field.
  const int line = __LINE__; browse_selected(browse({5, 0, 11, 40}, {"NAME", "NAME"}));

  // Modes: 0 idle, 1 a move before the first record, 2 a move past the last, 4 a key the browse
  // leaves to the function. An idle call follows each handled key, and also the calls for modes 1,
  // 2 and 4 when the answer is to go on.
  EXPECT_EQ(calls, (std::vector<Call>{
                       {0, 1, 1},              // idle at the start
                       {1, 1, 1}, {0, 1, 1},   // Up on the first record
                       {0, 1, 2}, {0, 1, 3},   // Down, Down
                       {2, 1, 3}, {0, 1, 3},   // Down on the last record
                       {4, 1, 3}, {0, 1, 3},   // a key the browse does not handle
                       {0, 2, 3},              // Right
                       {4, 2, 3},              // F1 went to the hot key; Escape ends
                   }));
  ASSERT_EQ(help.size(), 1u);
  EXPECT_EQ(help[0].routine, "DBEDIT");
  EXPECT_EQ(help[0].variable, "");
  EXPECT_EQ(help[0].line, line);

  // Keys typed ahead: no idle call while one is waiting.
  calls.clear();
  tables.go_top();
  // Put straight into the terminal, these keys are all waiting at once. The two Downs still move
  // to record 3, but the only call left is the one for Escape.
  term.type(key::kDown, key::kDown, key::kEscape);
  browse_selected(browse({5, 0, 11, 40}));
  EXPECT_EQ(calls, (std::vector<Call>{{4, 1, 3}}));
}

TEST_F(BrowseTest, EmptyTableShowsTheGridAndAsksWithModeThree) {
  make_table("EMPTY", {{"NAME", FieldType::character, 4, 0}});
  type({key::kDown, key::kPgDn, key::kEscape});
  browse_selected(browse({2, 0, 6, 9}));
  // With no records, mode 3 takes the place of the idle call, at the start and after Down and
  // PgDn, and neither key reports a move past the end. Escape still arrives as mode 4, and the
  // record number stays 1.
  EXPECT_EQ(calls, (std::vector<Call>{{3, 1, 1}, {3, 1, 1}, {3, 1, 1}, {4, 1, 1}}));
  EXPECT_EQ(text_rows(screen, 2, 6),
            Rows({
                "NAME                                                                            ",
                "──────────                                                                      ",
                "                                                                                ",
                "                                                                                ",
                "──────────                                                                      ",
            }));
}

TEST_F(BrowseTest, WithoutUserFunctionEnterOrEscapeEnds) {
  numbered_table(3);
  for (int end_key : {key::kEnter, key::kEscape}) {
    SCOPED_TRACE(end_key);
    tables.go_top();
    type({key::kDown, "x", end_key});
    TableBrowse b;
    b.rect = {5, 0, 11, 40};
    browse_selected(b);
    EXPECT_EQ(tables.recno(), 2u);
    // Nothing left over means that "x" did not end the browse: had it done so, the end key would
    // still be waiting.
    EXPECT_EQ(term.pending(), 0u);
  }
}

TEST_F(BrowseTest, VerticalMovesKeepTheWindowOnTheCurrentRecord) {
  // Four data rows over 25 records.
  struct Case {
    const char* what;
    std::vector<Keys> keys;
    uint32_t current, top;
  };
  // With 25 records and four rows the last full window starts at 25 - 4 + 1 = 22. PgDn moves both
  // the record and the top by four: Down, PgDn goes from 2 in window 1 to 6 in window 5. Six PgDn
  // from record 1 reach 1 + 24 = 25 exactly, and the window is still pulled back to 22 rather than
  // showing one record above three blank rows.
  const Case cases[] = {
      {"Down to the bottom row and one more scrolls by one", {key::kDown, key::kDown, key::kDown, key::kDown}, 5, 2},
      {"PgDn keeps the row", {key::kDown, key::kPgDn}, 6, 5},
      {"PgDn twice", {key::kPgDn, key::kPgDn}, 9, 9},
      {"PgDn into the end shows the last window", {key::kDown, key::kPgDn, key::kPgDn, key::kPgDn, key::kPgDn, key::kPgDn, key::kPgDn}, 25, 22},
      {"PgDn onto the last record fills the window", {key::kPgDn, key::kPgDn, key::kPgDn, key::kPgDn, key::kPgDn, key::kPgDn}, 25, 22},
      {"Ctrl PgDn", {key::kCtrlPgDn}, 25, 22},
      {"PgUp keeps the row", {key::kCtrlPgDn, key::kPgUp}, 21, 18},
      {"PgUp into the start", {key::kPgDn, key::kDown, key::kPgUp, key::kPgUp}, 1, 1},
      {"Up from the top row scrolls by one", {key::kCtrlPgDn, key::kUp, key::kUp, key::kUp, key::kUp}, 21, 21},
      {"Ctrl PgUp", {key::kCtrlPgDn, key::kCtrlPgUp}, 1, 1},
  };
  numbered_table(25);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tables.go_top();
    for (const Keys& k : c.keys) type({k});
    type({key::kEscape});
    browse_selected(browse({5, 0, 11, 20}));
    EXPECT_EQ(tables.recno(), c.current);
    char top[16], current[16];
    std::snprintf(top, sizeof top, "R%02u", c.top);
    std::snprintf(current, sizeof current, "R%02u", c.current);
    EXPECT_EQ(row_text(screen, 7), pad(top, 80));
    // The first data row is screen row 7, so record 21 in a window that starts at 18 is on row 10.
    const int row = 7 + static_cast<int>(c.current - c.top);
    EXPECT_EQ(row_text(screen, row), pad(current, 80));
    EXPECT_EQ(attr_hex(screen, row), hex(enhanced(), 6) + hex(standard(), 74));
  }
  // PgDn on the last record and PgUp on the first are moves past the ends.
  calls.clear();
  tables.go_top();
  type({key::kPgUp, key::kCtrlPgDn, key::kPgDn, key::kEscape});
  browse_selected(browse({5, 0, 11, 20}));
  // PgUp on record 1 gives mode 1 and PgDn on record 25 gives mode 2, each followed by an idle
  // call. Ctrl PgDn is an ordinary move and gives only the idle call.
  EXPECT_EQ(calls, (std::vector<Call>{{0, 1, 1}, {1, 1, 1}, {0, 1, 1}, {0, 1, 25}, {2, 1, 25},
                                      {0, 1, 25}, {4, 1, 25}}));
}

TEST_F(BrowseTest, ColumnsScrollSidewaysByWholeColumns) {
  // Two fields and the three-cell separator take 10 + 3 + 10 = 23 of the 30 columns; a third field
  // would need 36, so two show at a time.
  make_table("WIDE", {{"A", FieldType::character, 10, 0}, {"B", FieldType::character, 10, 0},
                      {"C", FieldType::character, 10, 0}, {"D", FieldType::character, 10, 0},
                      {"E", FieldType::character, 10, 0}});
  ASSERT_TRUE(tables.append_blank());
  for (const char* f : {"A", "B", "C", "D", "E"}) tables.put(f, std::string(f) + f + f);
  // Thirty columns hold two ten-column fields and their separator.
  struct Case {
    std::vector<Keys> keys;
    const char* shown;  // the first letters of the visible columns
    int column;         // the current column, from 1
  };
  // Home and End go to the first and last visible column, Ctrl Home and Ctrl End to the first and
  // last of the table. Ctrl Left and Ctrl Right move the window by one column and change the
  // current column only if it scrolls out of view: Ctrl End shows DE with 5 current, then Ctrl
  // Left shows CD and makes 4 current.
  const Case cases[] = {
      {{}, "AB", 1},
      {{key::kRight}, "AB", 2},
      {{key::kRight, key::kRight}, "BC", 3},
      {{key::kRight, key::kRight, key::kLeft, key::kLeft}, "AB", 1},
      {{key::kLeft}, "AB", 1},
      {{key::kCtrlEnd}, "DE", 5},
      {{key::kCtrlEnd, key::kRight}, "DE", 5},
      {{key::kCtrlEnd, key::kHome}, "DE", 4},
      {{key::kCtrlEnd, key::kCtrlHome}, "AB", 1},
      {{key::kEnd}, "AB", 2},
      {{key::kCtrlRight}, "BC", 2},  // the current column scrolled off: the first visible
      {{key::kCtrlRight, key::kCtrlLeft}, "AB", 2},
      {{key::kCtrlEnd, key::kCtrlRight}, "DE", 5},
      {{key::kRight, key::kCtrlLeft}, "AB", 2},
      {{key::kCtrlEnd, key::kCtrlLeft}, "CD", 4},  // the current column scrolled off: the last visible
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.shown << " " << c.column);
    calls.clear();
    for (const Keys& k : c.keys) type({k});
    type({key::kEscape});
    browse_selected(browse({5, 0, 9, 29}));
    ASSERT_FALSE(calls.empty());
    // The last call is the one for Escape, so it carries the column on which the keys ended.
    EXPECT_EQ(calls.back().column, c.column);
    const std::string a(1, c.shown[0]), b(1, c.shown[1]);
    EXPECT_EQ(row_text(screen, 5), pad(a + "            " + b, 80));
    EXPECT_EQ(row_text(screen, 7), a + a + a + "        ║ " + b + b + b + std::string(64, ' '));
    // The second visible column starts at 10 + 3 = 13. For "DE" with column 5, D is number 4, so
    // the highlight is expected at 13.
    const int x = c.shown[0] - 'A' + 1 == c.column ? 0 : 13;
    EXPECT_EQ(attr_hex(screen, 7),
              hex(standard(), x) + hex(enhanced(), 10) + hex(standard(), 70 - x));
  }
  // A column shows only when the whole of it fits.
  for (int right : {22, 21}) {
    SCOPED_TRACE(right);
    // The whole 80-column row is compared, so the wider browses drawn before must not show beside
    // this one.
    screen.clear_all();
    type({key::kEscape});
    browse_selected(browse({5, 0, 9, right}));
    EXPECT_EQ(
        row_text(screen, 7),
        right == 22
            ? "AAA        ║ BBB                                                                "
            : "AAA                                                                             ");
  }
}

TEST_F(BrowseTest, RereadShowsWhatAnotherStationAppended) {
  // The user function below opens the browsed table a second time, in another work area, so it
  // must not be held exclusively.
  tables.set_exclusive(false);
  struct Case {
    int records;  // before the other station's append
    int answer;
    const char* row_after;  // the data row after the last record, once answered
  };
  // Both answers see the same append. After 1 the browse goes on with the rows it had and the new
  // record stays unseen; after 2 it reads again and shows it, even when it began with an empty
  // table.
  const Case cases[] = {{3, 1, "   "}, {3, 2, "NEW"}, {0, 1, "   "}, {0, 2, "NEW"}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.records << " records, answer " << c.answer);
    const std::string table = "SHARED" + std::to_string(++n);
    numbered_table(0, table);
    for (int i = 0; i < c.records; ++i) {
      ASSERT_TRUE(tables.append_blank());
      tables.put("NAME", "R0" + std::to_string(i + 1));
      tables.unlock();
    }
    tables.go_top();
    snapshots.clear();
    // This captures locals of the loop body by reference, so it is good for this pass only; each
    // pass sets a new one before it browses.
    on_call = [&](int mode) -> int {
      if (mode != BrowseMode::other_key || keyboard.last_key() != 'a') return BrowseAnswer::go_on;
      // Another station appends while the user function runs.
      tables.select(2);
      EXPECT_TRUE(tables.use(table, false));
      EXPECT_TRUE(tables.append_blank());
      tables.put("NAME", std::string("NEW"));
      tables.unlock();
      // The browsed table is in area 1, which must be selected again before the browse goes on.
      tables.select(1);
      return c.answer;
    };
    // The snapshot comes after "a" has been answered and before Escape, so it shows the effect of
    // the answer.
    type({"a", kSnapshotKey, key::kEscape});
    browse_selected(browse({5, 0, 11, 20}));
    ASSERT_EQ(snapshots.size(), 1u);
    // Three records fill rows 7 to 9, so the new one belongs on row 10, the last data row; with
    // none it belongs on row 7.
    EXPECT_EQ(row_text(snapshots[0].screen, 7 + c.records), pad(c.row_after, 80));
  }
}

TEST_F(BrowseTest, ColumnTheTableLacksIsAnUndefinedIdentifier) {
  numbered_table(1);
  std::vector<std::string> names;
  // Replying with skip lets the browse carry on after the error, so the test can look at the grid
  // as well as at the name reported.
  testing::ErrorAnswers::install(platform.errors).undefined = [&](const RuntimeError& e) {
    names.push_back(e.name);
    return ErrorReply::skip();
  };
  type({key::kEscape});
  browse_selected(browse({5, 0, 11, 30}, {"NAME", "NOSUCH"}));
  // One entry: the missing column is reported a single time, not for each drawing of the cell.
  EXPECT_EQ(names, std::vector<std::string>{"NOSUCH"});
  EXPECT_EQ(row_text(screen, 5), pad("NAME     NOSUCH", 80));
  // The unknown column keeps its heading and separator, and its cell is blank.
  EXPECT_EQ(row_text(screen, 7),
            "R01    ║                                                                        ");
}

}  // namespace
}  // namespace varn

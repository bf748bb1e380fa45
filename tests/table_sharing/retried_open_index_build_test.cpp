/*
 * Tests two things against real table files: opening a table that another station may hold, with
 * countdown notices while it stays locked, and building an index behind a box with a progress bar.
 * A lock conflict comes from a forked Station, and its pipe messages decide when the lock is taken
 * and given up. The build is watched from inside: a key function registered by the test runs as
 * keys are made and copies the screen, while a screen observer collects the bars. Afterwards the
 * tests read the index file's bytes, so key expression and contents are checked apart from the
 * display.
 */
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/db/lock_layout.h"
#include "platform/db/ntx_verifier.h"
#include "support/help_fixture.h"
#include "support/station.h"
#include "table_sharing/index_build.h"
#include "table_sharing/retried_open.h"

namespace varn::testing {
namespace {

using C = ColourVariables;

// The colour of the cells nothing wrote to.
constexpr Attribute kUntouched = 0x07;

// Lets expected rows name a colour variable by member pointer, such as &C::RED, instead of a fixed
// attribute value. The runs of a row must add up to its 80 cells.
class SharedTablesTest : public HelpTest {
 protected:
  // A colour over n cells, as attr_hex writes a row.
  std::string attr_run(std::string ColourVariables::*variable, int n) const {
    return attr_cells(attr(variable), n);
  }
};

class RetriedOpenTest : public SharedTablesTest {};

// Neither call may draw, sound or present anything: a table that does not exist is not treated
// like one that is locked.
TEST_F(RetriedOpenTest, MissingTableAnswersFalseWithoutNoticeOrTone) {
  const Screen before = platform.screen;
  EXPECT_FALSE(open_table_retrying(platform, theme, "\\VARN\\NOSUCH"));
  EXPECT_FALSE(open_table_retrying(platform, theme, "NOSUCH.DBF", false, 0));
  EXPECT_TRUE(tones.tones.empty());
  EXPECT_EQ(screen_text(platform.screen), screen_text(before));
  EXPECT_EQ(term.presents(), 0);
}

TEST_F(RetriedOpenTest, OpensWithOrWithoutTheExtension) {
  make_help_table();
  EXPECT_TRUE(open_table_retrying(platform, theme, kHome));
  EXPECT_TRUE(open_table_retrying(platform, theme, std::string(kHome) + ".DBF", true, 1));
  EXPECT_TRUE(platform.tables.used());
  // A notice sounds three tones, so an empty log shows that neither open had to retry.
  EXPECT_TRUE(tones.tones.empty());
}

// With a count of 5 the notices show 5, 4, 3, 2, 1, and the call then gives up and returns false.
TEST_F(RetriedOpenTest, ExclusiveHolderGivesFiveNoticesCountingDownTwoSecondsEach) {
  make_help_table();
  const std::filesystem::path dbf = drive / "VARN" / "VARNHELP.DBF";
  Station holder([&](StationLink& link) {
    const int fd = ::open(dbf.c_str(), O_RDWR);
    // If the lock fails the child exits without a message. The parent then reads the end of the
    // pipe, and the ASSERT on "holding" stops the test instead of letting it hang.
    if (!db::try_lock(fd, db::kOpenLock, 1, db::LockMode::exclusive)) return 1;
    link.report("holding");
    link.receive();
    return 0;
  });
  // Waiting for this line ensures the lock is held before the first attempt to open.
  ASSERT_EQ(holder.read_line(), "holding");
  platform.screen.say(14, 12, "UNDER THE NOTICE");
  const ColourSetting colour = platform.screen.colour();
  const auto t0 = clock.now();
  // A key during the third notice shortens only that one.
  term.at(t0 + 4s + 500ms, "k");

  tones.tones.clear();
  EXPECT_FALSE(open_table_retrying(platform, theme, kHome, false, 5));
  // The child blocks in receive() until this line comes, so wait() before it would never return.
  holder.send("done");
  EXPECT_EQ(holder.wait(), 0);

  // Three ticks of tones and two seconds a notice; the third ended by the key.
  const double three_ticks = 3 / 18.2;
  // A notice takes 3/18.2 + 2 = 2.165 s, so the third starts at 4.330 s and its tones end at 4.495
  // s. The key at 4.5 s ends it at once, and two full notices follow: 4.5 + 4.330 = 8.830 s.
  EXPECT_NEAR(std::chrono::duration<double>(clock.now() - t0).count(), 4.5 + 2 * (three_ticks + 2), 0.001);
  EXPECT_EQ(term.pending(), 0u);
  // Five notices of three tones; the key cut short a wait, not the tones.
  ASSERT_EQ(tones.tones.size(), 15u);
  EXPECT_EQ(tones.tones[0].hz, 2033);
  EXPECT_EQ(tones.tones[1].hz, 1033);
  EXPECT_EQ(tones.tones[2].hz, 4033);
  EXPECT_EQ(tones.tones[0].ticks, 1);
  ASSERT_EQ(witness.at_key.size(), 1u);
  const Screen& third = at_key(0);
  EXPECT_EQ(
      text_rows(third, 13, 15),
      Rows({
          " ┌────────────────────────────────────────────────────────────────────────────┐ ",
          " │          Trying to LOCK File: \\VARN\\VARNHELP                               │ ",
          " │          Count Down: 3                                                     │ ",
      }));
  EXPECT_EQ(attr_hex(third, 13),
            attr_cells(kUntouched, 1) + attr_run(&C::RED, 78) + attr_cells(kUntouched, 1));
  // The 11 red cells are the border and ten blanks; the 13 blinking ones are exactly "Count Down:
  // 3".
  EXPECT_EQ(attr_hex(third, 15), attr_cells(kUntouched, 1) + attr_run(&C::RED, 11) +
                                     attr_run(&C::RBLINK, 13) + attr_run(&C::RED, 54) +
                                     attr_cells(kUntouched, 1));
  // Each notice leaves the screen and colour as they were.
  EXPECT_EQ(text(platform.screen, 14), pad("            UNDER THE NOTICE", 80));
  EXPECT_EQ(platform.screen.colour().standard(), colour.standard());
}

class IndexBuildTest : public SharedTablesTest {
 protected:
  // A table of n records with a character key, open in area 9.
  void make_table(int n) {
    make_help_table();
    with_table(kHome, [n](db::WorkAreas& t) {
      for (int i = 0; i < n; ++i) {
        ASSERT_TRUE(t.append_blank());
        // Keys run against record order: record 1 gets R1000 and record 100 gets R901, so a seek
        // that finds the right record proves the index was really sorted.
        t.put("CALLPRG", "R" + std::to_string(1000 - i));
        t.put("LASTDATE", Date::from_ymd(2026, 1, 1 + i % 28));
      }
      t.unlock();
    });
    platform.tables.select(9);
    ASSERT_TRUE(open_table_retrying(platform, theme, kHome));
  }

  // The bar's cells each time the screen changed to a new bar.
  void watch_bar() {
    // The observer must still tell the display of changes, or the terminal would not be shown the
    // box. Only a bar equal to the one just before is dropped, so the same bar can appear again
    // later in the list.
    platform.screen.set_observer([this] {
      platform.display.changed();
      const std::string bar = row_text(platform.screen, 14, 21, 70);
      if (bars.empty() || bars.back() != bar) bars.push_back(bar);
    });
  }
  // Pads by cells, not bytes, because a block glyph is one cell but three bytes in UTF-8. n must
  // not exceed 50, since a negative count would turn into a huge size.
  static std::string cells(const std::string& glyph, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += glyph;
    return out + std::string(static_cast<size_t>(50 - n), ' ');
  }

  std::vector<std::string> bars;
};

TEST_F(IndexBuildTest, BarGrowsACellEveryTwoRecordsAndTheStoredKeyIsTheCallersKey) {
  make_table(100);
  // A key function of the test sees the bar as each key is made.
  std::vector<int> bar_at;
  platform.tables.register_function("SPY", [&] {
    const std::string bar = row_text(platform.screen, 14, 21, 70);
    // find_first_not_of takes the glyph's three bytes as a set and stops at the first blank, so
    // two blocks give offset 6 and 6 / 3 = 2 cells. A full bar has no such byte and counts as 50.
    bar_at.push_back(static_cast<int>(bar.find_first_not_of("\u2588") == std::string::npos
                                          ? 50
                                          : bar.find_first_not_of("\u2588") / 3));
    return Value(std::string());
  });
  watch_bar();
  Screen under = platform.screen;
  // This text lies inside the area the box covers, so the final comparison fails if the box does
  // not put back what it hid.
  platform.screen.say(10, 20, "UNDER THE BOX");
  under = platform.screen;

  EXPECT_TRUE(build_index_with_progress(platform, theme, kHome, kHome, "CALLPRG+SPY()"));

  // The key is made for its type, for the index's key size, then once a
  // record; each record's key sees the bar the record before it drew.
  ASSERT_EQ(bar_at.size(), 102u);
  // The first two calls belong to no record, so record r is at r + 1. Record 3 sees (3 - 1) / 2 =
  // 1 cell and record 100 sees 49.
  for (int r = 1; r <= 100; ++r) EXPECT_EQ(bar_at[static_cast<size_t>(r + 1)], (r - 1) / 2) << r;
  EXPECT_EQ(bars.back(), std::string(50, ' '));  // the box taken away again
  // No key call sees the full bar, as it is drawn only after the last record's key; the observer
  // is what catches it.
  EXPECT_NE(std::find(bars.begin(), bars.end(), cells("\u2588", 50)), bars.end());
  EXPECT_EQ(screen_text(platform.screen), screen_text(under));

  const std::string ntx = read_bytes(drive / "VARN" / "VARNHELP.NTX");
  // The key expression starts at byte 22. The zeros after it show that nothing added for the
  // progress bar stays in the stored key.
  EXPECT_EQ(ntx.substr(22, 13 + 10 + 2), "CALLPRG+SPY()" + std::string(12, '\0'));
  auto report = db::verify_ntx(drive / "VARN" / "VARNHELP.NTX");
  ASSERT_TRUE(report) << report.status().message();
  EXPECT_EQ(report->entries, 100u);
  EXPECT_TRUE(platform.tables.used());
  // No index is left open: SEEK needs one.
  platform.tables.set_index(std::string(kHome) + ".NTX");
  EXPECT_TRUE(platform.tables.seek("R901     "));
  EXPECT_EQ(platform.tables.recno(), 100u);
}

TEST_F(IndexBuildTest, BoxShowsNamesCountAndScale) {
  make_table(3);
  Screen during, shown;
  platform.tables.register_function("SPY", [&] {
    // Each call overwrites the last copy, so what remains is the third record's view: two of three
    // records, 2 * 50 / 3 = 33 cells.
    during = platform.screen;
    shown = term.frame();
    return Value(std::string());
  });
  EXPECT_TRUE(build_index_with_progress(platform, theme, kHome, "HELP", "CALLPRG+SPY()"));
  // The box as the third record's key is made: two records' worth of bar.
  EXPECT_EQ(
      text_rows(during, 9, 16),
      Rows({
          "                 ┌──────────────────────────────────────────────────────────┐   ",
          "                 │      Database Name: \\VARN\\VARNHELP.DBF                   │   ",
          "                 │         Index Name: HELP.NTX                             │   ",
          "                 │  Number of Records: 3                                    │   ",
          "                 │  ┌──────────────────────────────────────────────────┐    │   ",
          "                 │  │█████████████████████████████████                 │    │   ",
          "                 │  └──────────────────────────────────────────────────┘    │   ",
          "                 │  0 ─ 10 ─ 20 ─ 30 ─ 40 ─ 50 ─ 60 ─ 70 ─ 80 ─ 90 ─ 100 %  │   ",
      }));
  const std::string left = attr_cells(kUntouched, 17) + attr_run(&C::BLUE, 3);
  const std::string right = attr_cells(kUntouched, 3);
  EXPECT_EQ(attr_hex(during, 9), attr_cells(kUntouched, 17) + attr_run(&C::BLUE, 60) + right);
  // 17 + 3 + 19 + 18 + 20 + 3 = 80 cells; the 18 white ones are the length of \VARN\VARNHELP.DBF.
  EXPECT_EQ(attr_hex(during, 10), left + attr_run(&C::YELLOW, 19) + attr_run(&C::WHITE, 18) +
                                      attr_run(&C::BLUE, 20) + right);
  EXPECT_EQ(attr_hex(during, 14), left + attr_run(&C::CYAN, 1) + attr_run(&C::RED, 33) +
                                      attr_run(&C::CYAN, 18) + attr_run(&C::BLUE, 5) + right);
  EXPECT_EQ(attr_hex(during, 16), left + attr_run(&C::CYAN, 54) + attr_run(&C::BLUE, 3) + right);
  // The terminal shows the box while the keys are made.
  EXPECT_EQ(text(shown, 11), text(during, 11));
  EXPECT_TRUE(std::filesystem::exists(drive / "HELP.NTX"));
}

TEST_F(IndexBuildTest, IndexNamesWithAndWithoutAnExtension) {
  make_table(2);
  EXPECT_TRUE(build_index_with_progress(platform, theme, kHome, "HELP.IDX", "CALLPRG"));
  EXPECT_TRUE(build_index_with_progress(platform, theme, kHome, "HELP", "CALLPRG"));
  EXPECT_TRUE(std::filesystem::exists(drive / "HELP.IDX"));
  EXPECT_TRUE(std::filesystem::exists(drive / "HELP.NTX"));
  // An extension given by the caller is kept, and .NTX is added only to a name without one.
  EXPECT_FALSE(std::filesystem::exists(drive / "HELP.IDX.NTX"));
}

TEST_F(IndexBuildTest, EmptyTableShowsNoRecordsAndFiftyShadedCells) {
  make_table(0);
  watch_bar();
  Screen during;
  // The function still runs without records, because the key is also evaluated for its type and
  // size; that is how the box can be captured here.
  platform.tables.register_function("SPY", [&] {
    during = platform.screen;
    return Value(std::string());
  });
  EXPECT_TRUE(build_index_with_progress(platform, theme, kHome, kHome, "CALLPRG+SPY()"));
  EXPECT_EQ(text(during, 12),
            "                 │  Number of Records: 0                                    │   ");
  EXPECT_NE(std::find(bars.begin(), bars.end(), cells("\u2593", 50)), bars.end());
  // The terminal was shown the shaded bar before the box went away.
  EXPECT_EQ(row_text(term.frame(), 14, 21, 70), cells("\u2593", 50));
}

// A date key is built without the progress step, yet its stored expression is followed by zeros
// just as a character key's is.
TEST_F(IndexBuildTest, DateKeyDrawsNoBarAndStillWritesTheTenZeroBytes) {
  make_table(10);
  watch_bar();
  EXPECT_TRUE(build_index_with_progress(platform, theme, kHome, kHome, "LASTDATE"));
  for (const std::string& bar : bars) EXPECT_EQ(bar.find("\u2588"), std::string::npos) << bar;
  const std::string ntx = read_bytes(drive / "VARN" / "VARNHELP.NTX");
  EXPECT_EQ(ntx.substr(22, 8 + 11), "LASTDATE" + std::string(11, '\0'));
  EXPECT_TRUE(db::verify_ntx(drive / "VARN" / "VARNHELP.NTX"));
}

TEST_F(IndexBuildTest, ProgressBarCellsForTheRecordPointer) {
  make_table(100);
  struct Case {
    uint32_t recno;
    int blocks;
  } cases[] = {{1, 0}, {2, 1}, {3, 1}, {99, 49}, {100, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.recno);
    // Clearing first means the row shows only what this one call draws.
    platform.screen.clear({14, 21, 14, 70});
    platform.tables.go_to(c.recno);
    // The empty text, like the zero of the numeric form below, leaves a key unchanged when added
    // to it. The bar is recno * 50 / 100 rounded down, so record 99 gives 49 cells.
    EXPECT_EQ(index_progress_text(platform), "");
    EXPECT_EQ(row_text(platform.screen, 14),
              std::string(21, ' ') + cells("█", c.blocks) + std::string(9, ' '));
  }
  // Past the last record nothing is written.
  platform.screen.say(14, 21, "KEEP");
  platform.tables.go_to(101);
  EXPECT_EQ(index_progress_number(platform), 0);
  // The 46 blocks are left over from record 100's full bar, with KEEP over its first four cells; a
  // call that drew would have overwritten KEEP.
  EXPECT_EQ(row_text(platform.screen, 14),
            std::string(21, ' ') + "KEEP" + repeat("█", 46) + std::string(9, ' '));
}

TEST_F(IndexBuildTest, RecordCountPicture) {
  EXPECT_EQ(record_count_text(0), "0");
  EXPECT_EQ(record_count_text(999), "999");
  EXPECT_EQ(record_count_text(1234), "1,234");
  EXPECT_EQ(record_count_text(1000000), "1,000,000");
  EXPECT_EQ(record_count_text(123456789), "123,456,789");
}

TEST_F(IndexBuildTest, NumericKeyGetsTheNumericSuffixCutBackAfterwards) {
  make_help_table(kHome, {{"AMOUNT", db::FieldType::numeric, 6, 0}});
  with_table(kHome, [](db::WorkAreas& t) {
    for (int i = 0; i < 4; ++i) {
      ASSERT_TRUE(t.append_blank());
      t.put("AMOUNT", static_cast<double>(40 - i));
    }
    t.unlock();
  });
  platform.tables.select(9);
  ASSERT_TRUE(open_table_retrying(platform, theme, kHome));
  watch_bar();
  EXPECT_TRUE(build_index_with_progress(platform, theme, kHome, kHome, "AMOUNT"));
  // The full bar proves the progress step ran for a numeric key, while the bytes below show only
  // the caller's AMOUNT was stored.
  EXPECT_NE(std::find(bars.begin(), bars.end(), cells("\u2588", 50)), bars.end());
  const std::string ntx = read_bytes(drive / "VARN" / "VARNHELP.NTX");
  EXPECT_EQ(ntx.substr(22, 16), "AMOUNT" + std::string(10, '\0'));
}

}  // namespace
}  // namespace varn::testing

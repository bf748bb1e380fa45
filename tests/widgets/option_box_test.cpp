#include "widgets/option_box.h"

#include <gtest/gtest.h>

#include "input_fixture.h"
#include "support/test_bytes.h"

namespace varn {
namespace {

using testing::InputTest;
using testing::Keys;
using testing::pad;
using testing::Snapshot;

const std::vector<std::string> kTitles = {
    "VARN Menu", "Inventory, Purchasing, Receiving", "POS, Point of Sale", "Time & Billing",
    "AR, Accounts Receivable", "AP, Accounts Payable", "GL, General Ledger",
    "Look Up VARN Databases", "Payroll", "Quotes", "Back Orders",
    "MRP, Materials Requirement Planning", "Price Books, Lists", "Bar Codes", "Index",
    "End of Period, Physical Inventory", "Smart Reports & Routines", "Graphic Reports",
    "Sales Contacts", "Membership", "Order Entry", "Shipping Log"};

class OptionBoxTest : public InputTest {
 protected:
  // The module menu's box: rows 3 to 17, columns 2 to 36.
  OptionBox menu(int initial, int window_row = 0) {
    OptionBox box;
    box.rect = {3, 2, 17, 36};
    box.items = kTitles;
    box.initial = initial;
    box.window_row = window_row;
    return box;
  }
  // A row of the module menu's box: the entry from column 2, and the
  // attributes of a row with the box's 35 columns in the given colour.
  static std::string entry(const std::string& title) { return pad("  " + title, 80); }
  std::string entry_attrs(Attribute attr) const {
    return hex(standard(), 2) + hex(attr, 35) + hex(standard(), 43);
  }
};

TEST_F(OptionBoxTest, WindowRowsForTheInitialEntry) {
  struct Case {
    int initial, window_row;
    int first_shown;    // entry on the window's first row
    int highlight_row;  // window row of the highlight
  };
  const Case cases[] = {
      {1, 0, 1, 0},   {8, 0, 8, 0},   {9, 0, 8, 1},  {20, 0, 8, 12},
      {22, 0, 8, 14}, {5, 3, 2, 3},   {2, 5, 1, 1},  {30, 0, 8, 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "initial " << c.initial << " row " << c.window_row);
    snapshots.clear();
    type({kSnapshotKey, key::kEnter});
    EXPECT_EQ(achoice(screen, keyboard, menu(c.initial, c.window_row)), std::min(c.initial, 22));
    ASSERT_EQ(snapshots.size(), 1u);
    const Screen& s = snapshots[0].screen;
    Rows attrs, expected_shown, expected_attrs;
    for (int r = 0; r < 15; ++r) {
      attrs.push_back(attr_hex(s, 3 + r));
      expected_shown.push_back(entry(kTitles[c.first_shown - 1 + r]));
      expected_attrs.push_back(entry_attrs(r == c.highlight_row ? enhanced() : standard()));
    }
    EXPECT_EQ(text_rows(s, 3, 17), expected_shown);
    EXPECT_EQ(attrs, expected_attrs);
  }
}

TEST_F(OptionBoxTest, KeysMoveTheHighlight) {
  struct Case {
    int initial;
    std::vector<Keys> keys;
    int expected;
  };
  const Case cases[] = {
      {1, {key::kDown, key::kDown}, 3},
      {1, {key::kUp}, 1},
      {22, {key::kDown}, 22},
      {1, {key::kEnd}, 22},
      {20, {key::kHome}, 1},
      {1, {key::kCtrlPgDn}, 22},
      {22, {key::kCtrlPgUp}, 1},
      {1, {key::kPgDn}, 16},
      {1, {key::kPgDn, key::kPgDn}, 22},
      {22, {key::kPgUp}, 7},
      {3, {key::kPgUp}, 1},
      {1, {"p"}, 3},
      {1, {"P", "p"}, 9},
      {1, {"p", "p", "p", "p"}, 3},  // round from Price Books to POS
      {20, {"a"}, 5},
      {1, {"z"}, 1},
      {1, {"v"}, 1},  // the only entry with that letter is the current one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "initial " << c.initial << ", expected " << c.expected);
    for (const Keys& k : c.keys) type({k});
    type({key::kEnter});
    EXPECT_EQ(achoice(screen, keyboard, menu(c.initial)), c.expected);
  }
}

TEST_F(OptionBoxTest, EscapeLeftAndRightLeaveWithZero) {
  for (int k : {key::kEscape, key::kLeft, key::kRight}) {
    SCOPED_TRACE(k);
    type({key::kDown, k});
    EXPECT_EQ(achoice(screen, keyboard, menu(4)), 0);
    EXPECT_EQ(keyboard.last_key(), k);
  }
}

TEST_F(OptionBoxTest, MovingBelowTheWindowScrollsByOneRow) {
  type({key::kEnd, key::kHome, key::kPgDn, key::kDown, kSnapshotKey, key::kEnter});
  EXPECT_EQ(achoice(screen, keyboard, menu(15)), 17);
  const Screen& s = snapshots.at(0).screen;
  // PgDn from entry 1 shows 16..22 at the bottom; Down then reaches 17.
  EXPECT_EQ(row_text(s, 3), entry("Look Up VARN Databases"));
  EXPECT_EQ(attr_hex(s, 3 + 9), entry_attrs(enhanced()));

  snapshots.clear();
  for (int i = 0; i < 15; ++i) type({key::kDown});
  type({kSnapshotKey, key::kEnter});
  EXPECT_EQ(achoice(screen, keyboard, menu(1)), 16);
  EXPECT_EQ(row_text(snapshots.at(0).screen, 3), entry("Inventory, Purchasing, Receiving"));
  EXPECT_EQ(row_text(snapshots.at(0).screen, 17), entry("End of Period, Physical Inventory"));
  EXPECT_EQ(attr_hex(snapshots.at(0).screen, 17), entry_attrs(enhanced()));
}

TEST_F(OptionBoxTest, EntriesThatCannotBeChosen) {
  OptionBox box;
  box.rect = {5, 10, 9, 19};
  box.items = {"Alpha", "Beta", "Gamma", "Delta"};
  box.selectable = {true, false, false, true};
  box.initial = 2;  // not selectable: the highlight starts on the next one that is
  type({kSnapshotKey, key::kUp, key::kEnter});
  EXPECT_EQ(achoice(screen, keyboard, box), 1);  // Up passes over the two that cannot be chosen
  const Screen& s = snapshots.at(0).screen;
  EXPECT_EQ(attr_hex(s, 5), hex(standard(), 80));
  EXPECT_EQ(attr_hex(s, 6), hex(standard(), 10) + hex(unselected(), 10) + hex(standard(), 60));
  EXPECT_EQ(attr_hex(s, 7), hex(standard(), 10) + hex(unselected(), 10) + hex(standard(), 60));
  EXPECT_EQ(attr_hex(s, 8), hex(standard(), 10) + hex(enhanced(), 10) + hex(standard(), 60));
  EXPECT_EQ(row_text(s, 9), pad("", 80));  // the row below the last entry

  box.initial = 1;
  type({key::kDown, "b", "g", key::kEnter});  // letters of entries that cannot be chosen do nothing
  EXPECT_EQ(achoice(screen, keyboard, box), 4);

  box.selectable = {false, false, false, false};
  EXPECT_EQ(achoice(screen, keyboard, box), 0);  // nothing to choose: no key is read
}

TEST_F(OptionBoxTest, CursorHiddenWhileWaitingAndPutBack) {
  for (bool visible : {true, false}) {
    SCOPED_TRACE(visible);
    snapshots.clear();
    screen.set_cursor_visible(visible);
    type({kSnapshotKey, key::kEnter});
    const int line = __LINE__ + 1;  // the call below
    achoice(screen, keyboard, menu(1));
    const Snapshot& s = snapshots.at(0);
    EXPECT_FALSE(s.screen.cursor_visible());
    EXPECT_EQ(s.wait.routine, "ACHOICE");
    EXPECT_EQ(s.wait.variable, "");
    EXPECT_EQ(s.wait.line, line);
    EXPECT_EQ(screen.cursor_visible(), visible);
  }
}

}  // namespace
}  // namespace varn

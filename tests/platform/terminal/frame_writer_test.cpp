#include "platform/terminal/frame_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace varn {
namespace {

// Codes that name themselves, so that the bytes read as what they do:
// <row,col> a cursor address, {attr} an attribute, [CLR] the clear ...
FrameWriter::Codes named_codes(FrameWriter::Glyphs glyphs = FrameWriter::Glyphs::ascii) {
  FrameWriter::Codes c;
  c.move_to = [](int row, int col) { return "<" + std::to_string(row) + "," + std::to_string(col) + ">"; };
  c.attribute = [](Attribute a) {
    char text[8];
    std::snprintf(text, sizeof text, "{%02X}", a);
    return std::string(text);
  };
  c.clear = "[CLR]";
  c.normal = "[N]";
  c.show_cursor = "[S]";
  c.hide_cursor = "[H]";
  c.line_drawing_on = "[L]";
  c.line_drawing_off = "[l]";
  for (char line : std::string_view("jklmnqtuvwx")) c.line_chars[static_cast<size_t>(line)] = line;
  c.glyphs = glyphs;
  c.blank = [](Attribute a) { return a == 0x11; };
  return c;
}

Screen::Cells blank_cells() {
  Screen::Cells cells;
  cells.fill(Cell{' ', 0x07});
  return cells;
}

void put(Screen::Cells& cells, int row, int col, std::string_view text, Attribute attr = 0x07) {
  for (char ch : text) cells[row * Screen::kCols + col++] = Cell{static_cast<uint8_t>(ch), attr};
}

TEST(FrameWriter, TheFirstFrameClearsThenOnlyChangesGoOut) {
  FrameWriter w(named_codes());
  Screen::Cells cells = blank_cells();
  put(cells, 3, 10, "AB", 0x1E);
  const std::string first = w.update(cells, 0, 0, true);
  EXPECT_EQ(first.rfind("[N][CLR]<0,0>{07}", 0), 0u) << first;
  EXPECT_NE(first.find("<1,0>"), std::string::npos) << "every row drawn";
  EXPECT_NE(first.find("{1E}AB{07}"), std::string::npos) << first;

  EXPECT_EQ(w.update(cells, 0, 0, true), "") << "nothing changed";

  put(cells, 3, 11, "C", 0x1E);
  EXPECT_EQ(w.update(cells, 0, 0, true), "<3,11>{1E}C<0,0>");
  // The cursor alone, then its visibility.
  EXPECT_EQ(w.update(cells, 5, 6, true), "<5,6>");
  EXPECT_EQ(w.update(cells, 5, 6, false), "[H]");
  EXPECT_EQ(w.update(cells, 5, 6, true), "[S]");
}

TEST(FrameWriter, ShortUnchangedStretchesAreWrittenAgainLongOnesMovedOver) {
  FrameWriter w(named_codes());
  Screen::Cells cells = blank_cells();
  w.update(cells, 0, 0, true);
  put(cells, 2, 0, "A");
  put(cells, 2, 4, "B");   // three unchanged blanks between: written again
  put(cells, 2, 30, "C");  // far: the cursor moves
  EXPECT_EQ(w.update(cells, 0, 0, true), "<2,0>A   B<2,30>C<0,0>");
}

TEST(FrameWriter, TheCursorIsAddressedAfterTheLastColumn) {
  FrameWriter w(named_codes());
  Screen::Cells cells = blank_cells();
  w.update(cells, 0, 0, true);
  put(cells, 4, 79, "X");
  put(cells, 5, 0, "Y");
  EXPECT_EQ(w.update(cells, 5, 1, true), "<4,79>X<5,0>Y");
}

TEST(FrameWriter, TheBottomRightCellOnlyWhereItCannotScroll) {
  for (bool safe : {true, false}) {
    SCOPED_TRACE(safe);
    FrameWriter::Codes codes = named_codes();
    codes.last_cell_safe = safe;
    FrameWriter w(std::move(codes));
    Screen::Cells cells = blank_cells();
    w.update(cells, 0, 0, true);
    put(cells, 24, 78, "YZ");
    EXPECT_EQ(w.update(cells, 0, 0, true), safe ? "<24,78>YZ<0,0>" : "<24,78>Y<0,0>");
  }
}

TEST(FrameWriter, GlyphsAndLineDrawing) {
  Screen::Cells cells = blank_cells();
  put(cells, 1, 0, "\xC9\xCD\xBB\xDB\x82");  // ╔═╗█é
  put(cells, 2, 0, "\xB3Q", 0x11);          // a colour that shows blanks
  struct Case {
    FrameWriter::Glyphs glyphs;
    const char* row1;
  };
  for (const Case& c : {Case{FrameWriter::Glyphs::utf8, "<1,0>╔═╗█é"},
                        Case{FrameWriter::Glyphs::line_drawing, "<1,0>[L]lqk[l]#?"},
                        Case{FrameWriter::Glyphs::ascii, "<1,0>+-+#?"}}) {
    FrameWriter w(named_codes(c.glyphs));
    w.update(blank_cells(), 0, 0, true);
    const std::string out = w.update(cells, 0, 0, true);
    EXPECT_NE(out.find(c.row1), std::string::npos) << out;
    EXPECT_NE(out.find("<2,0>{11}  "), std::string::npos) << out;
  }
}

// Line drawing ends with every attribute setting (which starts from the
// normal attributes) and at the end of the frame.
TEST(FrameWriter, LineDrawingIsSwitchedOnAgainAfterAnAttribute) {
  FrameWriter w(named_codes(FrameWriter::Glyphs::line_drawing));
  Screen::Cells cells = blank_cells();
  w.update(cells, 0, 0, true);
  put(cells, 0, 0, "\xC4");
  put(cells, 0, 1, "\xC4", 0x1F);
  EXPECT_EQ(w.update(cells, 0, 2, true), "[L]q{1F}[L]q[l]");  // the cursor stood at 0,0
}

TEST(FrameWriter, AClearThatPaintsTheAttributeLeavesBlanksUnwritten) {
  FrameWriter::Codes codes = named_codes();
  codes.clear_in_attribute = true;
  FrameWriter w(std::move(codes));
  Screen::Cells cells = blank_cells();
  put(cells, 7, 3, "HI", 0x4F);
  EXPECT_EQ(w.update(cells, 0, 0, true), "{07}[CLR]<7,3>{4F}HI<0,0>[S]");
  // Forgotten: cleared and drawn again, the cursor's visibility said again.
  w.invalidate();
  EXPECT_EQ(w.update(cells, 0, 0, false), "{07}[CLR]<7,3>{4F}HI<0,0>[H]");
  // A frame mostly of blanks in another colour is cleared in that one.
  Screen::Cells blue;
  blue.fill(Cell{' ', 0x1F});
  put(blue, 0, 0, "  ", 0x07);
  w.invalidate();
  EXPECT_EQ(w.update(blue, 0, 2, true), "{1F}[CLR]<0,0>{07}  [S]");
}

}  // namespace
}  // namespace varn

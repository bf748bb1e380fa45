// FrameWriter: the bytes that bring a terminal from the frame it shows to
// the next one, writing only the cells that changed.
//
// It is the terminal's present, kept apart from curses so that a frame costs
// a few instructions a changed cell: the terminal's sequences (cursor
// address, attribute settings, line drawing) are asked of the codes it is
// built with once each and kept, every glyph's bytes are made once, and a
// row's changed cells go out in runs, short stretches of unchanged cells
// between them written again where that is shorter than moving the cursor.
//
// Every attribute setting starts from the normal attributes (the codes'
// `attribute` includes the reset), so nothing the terminal had set carries
// over. The last column leaves the cursor where the terminal's wrap rules
// put it, so the writer moves the cursor afresh after it; the bottom-right
// cell is written only where that cannot scroll (last_cell_safe). invalidate()
// forgets what the terminal shows (another writer drew on it, it was given
// back meanwhile): the next frame clears the terminal and draws every cell.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/screen/screen.h"

namespace varn {

class FrameWriter {
 public:
  enum class Glyphs {
    utf8,          // the code page's glyphs as UTF-8
    line_drawing,  // box lines in the terminal's line drawing, the rest ASCII
    ascii,         // ASCII look-alikes
  };

  // What the writer asks of the terminal, each answer kept once made.
  struct Codes {
    std::function<std::string(int row, int col)> move_to;
    // Whether move_to is the ANSI cursor address (ESC [ row ; col H, from 1),
    // which the writer then makes itself.
    bool ansi_move = false;
    // The normal attributes and then those of a screen attribute.
    std::function<std::string(Attribute)> attribute;
    std::string clear;  // clears the screen (any attribute: preceded by the normal one)
    std::string normal;  // the normal attributes
    std::string show_cursor, hide_cursor;
    std::string line_drawing_on, line_drawing_off;
    // The terminal's character for each VT100 line-drawing character (as
    // cp437_line_drawing gives them); 0 where it has none.
    std::array<char, 128> line_chars{};
    Glyphs glyphs = Glyphs::utf8;
    // Whether an attribute shows a blank whatever the glyph.
    std::function<bool(Attribute)> blank;
    bool last_cell_safe = true;
    // Whether clearing paints in the attribute set before it (bce), so
    // that a cleared terminal shows blanks in light grey on black.
    bool clear_in_attribute = false;
  };

  explicit FrameWriter(Codes codes);

  // The bytes that make the terminal show cells, the cursor at (row, col)
  // and visible or not; empty when nothing changed. They stand until the
  // next update.
  const std::string& update(const Screen::Cells& cells, int row, int col, bool cursor_visible);
  void invalidate();

 private:
  struct Glyph {
    char bytes[4] = {};
    uint8_t length = 0;
    bool line = false;  // drawn in the line-drawing set
  };

  const std::string& attribute(Attribute a);
  void move(std::string& out, int row, int col);
  void put_cell(std::string& out, const Cell& cell);

  Codes codes_;
  std::array<Glyph, 256> glyphs_{};
  std::array<std::string, 256> attributes_{};
  std::array<bool, 256> attribute_made_{};
  std::array<bool, 256> blank_{};
  std::vector<std::string> moves_;  // made once each (not for ansi_move)
  Screen::Cells shown_{};
  bool valid_ = false;
  std::string out_;  // the last update's bytes, its room kept for the next
  // The terminal's state as the bytes written leave it.
  int attr_ = -1;  // -1: unknown
  int row_ = -1, col_ = -1;  // -1: unknown
  bool line_drawing_ = false;
  int cursor_visible_ = -1;  // -1: unknown
};

}  // namespace varn

// Table browse (DBEDIT): a grid of a row source's records (a work area's,
// through WorkAreaRows) in a rectangle, one column per field name, headings,
// heading/column/footing separators, the current cell in the enhanced pair of the current colour.
//
// Keys handled here: Up/Down one record; PgUp/PgDn one window; Ctrl PgUp /
// Ctrl PgDn first/last record; Left/Right one column; Home/End first/last
// column on the screen; Ctrl Home / Ctrl End first/last column of the list;
// Ctrl Left / Ctrl Right shift the visible columns by one. Every other key
// goes to the user function, called with (mode, column position from 1):
// 0 idle, 1 a move past the first record was tried, 2 past the last, 3 the
// table has no records, 4 a key the browse does not handle (read it as the
// last key). Its answer: 0 ends the browse, 1 continues, 2 rereads the table
// from the current record and repaints, then continues.
// Hot keys (F1) run under the wait state "DBEDIT" and never reach the user
// function. The cost of a key does not depend on the table's size.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/errors/runtime_error.h"
#include "platform/keyboard/keyboard.h"
#include "platform/screen/cell.h"
#include "platform/screen/screen.h"
#include "widgets/row_source.h"

namespace varn {

// Why the user function is called (its first argument).
struct BrowseMode {
  enum : int { idle = 0, before_first = 1, past_last = 2, no_records = 3, other_key = 4 };
};
// What the user function answers.
struct BrowseAnswer {
  enum : int { end = 0, go_on = 1, reread = 2 };
};

struct TableBrowse {
  Rect rect;
  std::vector<std::string> columns;  // field names
  std::function<int(int mode, int column)> user_function;
  std::string heading_separator = "\xC4\xD2\xC4";
  std::string column_separator = " \xBA ";
  std::string footing_separator = "\xC4\xD0\xC4";
};

// Browses the source from its current record until the user
// function answers 0 (without one: Escape or Enter). columns empty: every
// column of the source. A column name the source lacks is an "undefined
// identifier" error raised with where's line (the column stays blank when the
// program goes on); where's line is also the wait state's.
void dbedit(Screen& screen, Keyboard& keyboard, RowSource& source, const TableBrowse& browse,
            Where where = Where::current());

}  // namespace varn

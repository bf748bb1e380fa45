// RowSource: what the table browse reads its rows from: records in order,
// a pointer on one of them, and the columns each record shows as text.
#pragma once

#include <cstdint>
#include <string>

#include "platform/errors/runtime_error.h"

namespace varn {

class RowSource {
 public:
  virtual ~RowSource() = default;

  // Whether there are rows to read at all (a table is open).
  virtual bool open() const = 0;
  virtual uint32_t count() const = 0;
  // The current row's number; past the last (at_end) or before the first
  // (at_start) after a skip that went beyond them.
  virtual uint32_t position() const = 0;
  virtual bool at_end() const = 0;
  virtual bool at_start() const = 0;
  virtual void go_top(Where where) = 0;
  virtual void go_bottom(Where where) = 0;
  virtual void go_to(uint32_t row, Where where) = 0;
  virtual void skip(int64_t rows, Where where) = 0;
  // Reads the rows afresh (others may have changed them).
  virtual void reread(Where where) = 0;

  virtual int column_count() const = 0;
  virtual std::string column_name(int column) const = 0;
  // The width the column's text takes.
  virtual int column_width(int column) const = 0;
  // The column of that name, or -1 after an unknown name was raised as an
  // error (with where's line) whose procedure let the program go on.
  virtual int find_column(const std::string& name, Where where) = 0;
  // The current row's text in the column.
  virtual std::string cell(int column) const = 0;

  // Makes the source current again after a user function or a hot key's
  // procedure may have turned elsewhere.
  virtual void reselect() = 0;
};

}  // namespace varn

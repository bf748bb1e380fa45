// WorkAreaRows: the records of the work area selected when it is made, as
// the table browse reads them. Lives here, not in db/, so that the table
// engine knows nothing of the widgets.
#pragma once

#include "platform/db/work_areas.h"
#include "widgets/row_source.h"

namespace varn {

class WorkAreaRows final : public RowSource {
 public:
  explicit WorkAreaRows(db::WorkAreas& tables) : tables_(tables), area_(tables.selected()) {}

  bool open() const override { return tables_.used(); }
  uint32_t count() const override { return tables_.reccount(); }
  uint32_t position() const override { return tables_.recno(); }
  bool at_end() const override { return tables_.eof(); }
  bool at_start() const override { return tables_.bof(); }
  void go_top(Where where) override { tables_.go_top(where); }
  void go_bottom(Where where) override { tables_.go_bottom(where); }
  void go_to(uint32_t row, Where where) override { tables_.go_to(row, where); }
  void skip(int64_t rows, Where where) override { tables_.skip(rows, where); }
  void reread(Where where) override { tables_.refresh(where); }

  int column_count() const override { return tables_.field_count(); }
  std::string column_name(int column) const override { return tables_.field(column).name; }
  // Dates as MM/DD/YY, memos as "<memo>", the rest as wide as stored.
  int column_width(int column) const override;
  int find_column(const std::string& name, Where where) override;
  std::string cell(int column) const override { return tables_.display(column); }

  // Selects the browsed work area again.
  void reselect() override {
    if (tables_.selected() != area_) tables_.select(area_);
  }

 private:
  db::WorkAreas& tables_;
  int area_;
};

}  // namespace varn

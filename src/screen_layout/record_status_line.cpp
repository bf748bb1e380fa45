/*
 * Chooses the display from the current table's record count and pointer, and writes texts of fixed
 * width so that a shorter one leaves no remains of a longer one in its field.
 */
#include "screen_layout/record_status_line.h"

#include <string>

#include "platform/platform.h"
#include "screen_layout/screen_utilities.h"

namespace varn {

namespace {

constexpr int kRow = 24;
constexpr int kMarkColumn = 28;
constexpr int kPositionColumn = 58;
constexpr int kPositionWidth = 21;

}  // namespace

void show_record_status(Platform& platform) {
  Routine routine(platform.routines, "STATLINE2");
  db::WorkAreas& tables = platform.tables;
  Screen& screen = platform.screen;

  if (tables.reccount() == 0) {
    screen.say(kRow, kPositionColumn, "<NONE>               ");
  } else if (tables.eof()) {
    screen.say(kRow, kMarkColumn, "         ");
    screen.say(kRow, kPositionColumn, "                <EOF>");
  } else {
    screen.say(kRow, kMarkColumn, tables.deleted() ? "<DELETED>" : "         ");
    // Record 12 of 340 gives "12/340" and 15 blanks; a text over 21 characters is cut.
    screen.say(kRow, kPositionColumn,
               pad_right(std::to_string(tables.recno()) + "/" + std::to_string(tables.reccount()),
                      kPositionWidth));
  }
}

}  // namespace varn

// STATLINE2: the record status of the password browser on row 24, in the
// current colour, for the table of the current work area:
//
//   condition (first that holds)   column 28 (9)           column 58 (21)
//   no records                     not written             "<NONE>" + 15 blanks
//   pointer past the last record   9 blanks                16 blanks + "<EOF>"
//   otherwise                      "<DELETED>" or 9 blanks "recno/reccount", blank-padded
#pragma once

namespace varn {

class Platform;

void show_record_status(Platform& platform);

}  // namespace varn

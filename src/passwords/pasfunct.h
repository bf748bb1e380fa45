// PASFUNCT: the password browser's user function. It keeps the record panel
// and the status line in step with the grid's cursor and makes the changes
// the key line offers, each under the lock of the one record written:
//
//   mode 0-3 (idle, at the first or last record, empty table): the panel's
//            values and STATLINE2; answers 1
//   mode 4, by the last key:
//     Ctrl N  add a record through the record form; answers 2
//     F2      edit the current record (a master record keeps the name
//             "MASTER"; dates and time are written back as read); answers 2
//     Ctrl U  mark or unmark the current record; answers 1
//     Escape  answers 0, which ends the browser
//     others  nothing; answers 1
//
// Record locks are retried without limit, a millisecond apart.
#pragma once

namespace varn {

struct Program;

// column: the grid's current column (no action depends on it).
// Pre: the password table is open and current.
int PASFUNCT(Program& program, int mode, int column);

}  // namespace varn

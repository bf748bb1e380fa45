// PASFUNCT: the password browser's action at each step (its user function). It keeps the record panel
// and the status line in step with the grid's cursor and makes the changes
// the key line offers, each under the lock of the one record written:
//
//   any mode but other_key (idle, before the first or past the last record,
//            no records): the panel's values and show_record_status; answers go_on
//   other_key, by the last key:
//     Ctrl N  add a record through the record form; answers reread
//     F2      edit the current record (a master record keeps the name
//             "MASTER"; dates and time are written back as read); answers
//             reread
//     Ctrl U  mark or unmark the current record; answers go_on
//     Escape  answers end, which ends the browser
//     others  nothing; answers go_on
//   (BrowseMode and BrowseAnswer: widgets/table_browse.h)
//
// Record locks are retried without limit, a millisecond apart.
#pragma once

namespace varn {

class Platform;
class Theme;

// column: the grid's current column (no action depends on it).
// Pre: the password table is open and current.
int browser_action(Platform& platform, const Theme& theme, int mode, int column);

}  // namespace varn

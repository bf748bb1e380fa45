// check_help_table: the suite's shared help table VARNHELP.DBF, in the
// directory \VARN\ and in the root (varnpas uses the first it can open, so both are
// checked), each with its memo file and its index: the table as
// check_table reads it, the fields the context help reads and writes
// (table_fields.h), help keys stored in more than one record (the help
// shows the note of the first; the others' notes are never shown), the
// notes (MemoCheck) and the index (IndexCheck), from one read of the
// table.
//
// Stations may write the table while it is checked: when the table's count
// or the index's update counter moved during the check, it is checked again
// (a few times); only what stays is reported.
#pragma once

#include "check/finding.h"
#include "check/suite.h"

namespace varn::check {

void check_help_table(const Suite& suite, Findings& findings);

}  // namespace varn::check

// check_help_table: the suite's shared help table VARNHELP.DBF in the
// directory \VARN\ (else in the root, where varnhelp looks next), with its memo file and its
// index: the table as check_table reads it, the notes (MemoCheck) and the
// index (IndexCheck), from one read of the table.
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

// repair_findings: what --repair does for each repairable finding, always
// under the stations' lock protocol and never on a file found sound:
//   - the table governing the file is opened with the open lock held for
//     writing, which no station holds while it has the table open; a table
//     a station holds is waited for a few seconds, then left (the finding
//     says so). No lock is ever broken.
//   - a dated backup is kept beside the file before it is changed;
//   - an index is built again from its table; a table's count and end mark
//     are put right by a rewrite of the whole records (the bytes dropped are
//     in the backup); a stale temporary is removed after it is found stale
//     once more.
// Records are never deleted, passwords never rewritten.
#pragma once

#include <cstdio>

#include "check/finding.h"

namespace varn::check {

// Marks each finding repaired, or gives its outcome. progress: where the
// index build's progress bar goes (nullptr: none).
void repair_findings(Findings& findings, FILE* progress);

}  // namespace varn::check

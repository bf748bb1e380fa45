// check_sharing: what would lock a second member of the suite's group out
// of a shared suite. The suite's group is the group of the drive's root
// directory; the suite counts as shared when that directory gives its group
// write or is setgid, when its files and directories have more than one
// owner, or when the group database lists members of that group. A
// one-user suite gets no findings here.
//
// A member who is not a file's owner reaches it through its group bits when
// the file belongs to the suite's group, otherwise through its other bits;
// that is what is judged (from the modes alone, so whoever runs the checker
// gets the same answer). A file or directory with an access control list is
// not judged: its mode bits do not tell; nor is a suite on an SMB mount,
// whose modes the server makes up.
//
// Errors (a station of that member fails):
// - a suite directory (the root, \VARN\, each module directory there) the
//   member cannot write or search: no temporary, structure table, new table
//   or index can be made in it;
// - a file the stations write (VARN.DAT, VARNERR.TXT, each VARNPAS.CFG, the
//   help table, its memo file and index) the member cannot read and write,
//   or a file they only read (COLORSET.DAT, VARNPAS.DOC) the member cannot
//   read; the finding says when the cause is that the file's group is not
//   the suite's group.
// Warnings (the suite works, but not as the sharing rules want):
// - a suite directory that is not setgid: new files take the group of
//   whoever makes them;
// - a sticky directory: nobody but a file's owner removes or replaces it,
//   so a killed station's temporaries stay until their owner's station
//   comes by.
// Owners that differ are no fault by themselves: stations write tables,
// memo files and indexes in place, and VARN.DAT is rewritten in place where
// its owner and group cannot be kept.
//
// Nothing is repaired: which group a file should have, and who may write
// it, is the administrator's decision. Each finding names the command that
// would share the file.
#pragma once

#include <sys/types.h>

#include <string>

#include "check/finding.h"
#include "check/suite.h"

namespace varn::check {

void check_sharing(const Suite& suite, Findings& findings);

// "drwxrwsr-x": a mode as ls shows it.
std::string mode_text(mode_t mode);

}  // namespace varn::check

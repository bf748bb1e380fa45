// What a file system was found not to offer, learned from the first call it
// refused and kept for the rest of the run, so that later calls go straight
// to the way that works there instead of paying a refused round trip (on a
// network share, each is one) every time.
//
// A file system is known by its device number (st_dev of any file on it):
// the calls kept here are offered or not by the file system's driver as a
// whole (an SMB share through FUSE refuses the no-replace rename and hard
// links, and the rename or removal of a file that is open, everywhere on
// the mount). Nothing is assumed before a refusal was seen.
//
// The fault plan plays file systems that lack calls: what is learned while
// a plan is armed is forgotten when the plan is armed anew or disarmed.
#pragma once

#include <sys/types.h>

namespace varn::file_system_traits {

enum class Missing {
  no_replace_rename,   // renameat2(RENAME_NOREPLACE)
  hard_links,          // link(2)
  renaming_open_files  // rename of a file that is open (EBUSY)
};

// True once the file system on device was seen to refuse the call.
bool lacks(dev_t device, Missing call);
void note_lacking(dev_t device, Missing call);
// Forgets everything learned.
void forget_all();

}  // namespace varn::file_system_traits

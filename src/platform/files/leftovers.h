// Leftovers: temporaries that a station killed at work left in a directory
// of the suite, removed the next time the program works there.
//
// The temporary names: *.$$T (every file built under a TempFile name:
// tables, memo files, indexes, password tables under construction, VARN.DAT
// rewrites, the structure tables of new password tables), and the names
// earlier versions used: VARNPAS.$$$ (their structure table, one fixed name
// for every station) and the VARN.DAT.?????? rewrites. One is removed only when
// TempFile::is_stale says its creator is gone: older than the creator's
// grace and locked by nobody (a station at work on a temporary holds a lock
// on it: its TempFile's live lock, or the table's open lock).
#pragma once

#include <filesystem>
#include <string_view>

namespace varn {

// True iff the file name (without directory, any case) is a temporary name.
bool is_temporary_name(std::string_view name);

// Removes the stale temporaries directly in directory (not below it; a link
// is never followed or removed). Returns how many were removed.
int remove_stale_leftovers(const std::filesystem::path& directory);

}  // namespace varn

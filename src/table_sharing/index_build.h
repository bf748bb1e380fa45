// CINDEX: builds an index file for a table while a box shows the table's
// name, the index file's name, the record count and a progress bar that
// grows as the records are indexed (rows 9-17, the bar at row 14, columns
// 21-70, with its scale at row 16).
//
// The bar is drawn by FCINDEX (character keys) or FNINDEX (numeric keys),
// which the key expression calls once for each key evaluated: CINDEX adds
// "+FCINDEX()" or "+FNINDEX()" to the key, builds the index, and then writes
// ten zero bytes over the suffix in the index file's stored expression, so
// that whoever opens the index later evaluates the caller's key alone. A key
// of another type (date, logical, one that cannot be evaluated) gets no
// suffix and shows no bar; the ten zero bytes are written all the same,
// from the expression's own terminating zero.
#pragma once

#include <string>

#include "platform/platform.h"
#include "session/theme.h"

namespace varn {

// table: the table's name without extension (as given to USE_NET); index:
// the index file's name (".NTX" added when it holds no full stop); key: the
// key expression. Returns true iff exactly ten bytes of the patch were
// written. Leaves the table open, shared, in the selected area with no
// index open, and the screen as it found it. Errors while building go to
// the error procedures.
bool build_index_with_progress(Platform& platform, const Theme& theme, const std::string& table,
                               const std::string& index, const std::string& key);

// FCINDEX, FNINDEX: draw the bar for the current record of the selected area
// in the current colour; index_progress_text answers an empty text,
// index_progress_number the number 0.
std::string index_progress_text(Platform& platform);
double index_progress_number(Platform& platform);

// Makes FCINDEX() and FNINDEX() known to key expressions (an index whose
// patch failed still names them).
void register_index_functions(Platform& platform);

// A record count as the picture "999,999,999" shows it, leading blanks
// removed (1234 -> "1,234").
std::string record_count_text(uint32_t count);

}  // namespace varn

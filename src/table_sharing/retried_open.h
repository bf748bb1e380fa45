// USE_NET: opens a table that other stations may hold, in the selected work
// area, trying again while another station's hold refuses the open.
//
// Each refused attempt shows a notice in a red frame (rows 13-16) with the
// table's name and the attempts left ("Count Down: 5", 4 ... 1), sounds
// three short tones and waits up to two seconds; a key ends that wait early
// and is consumed. The notice comes and goes with the screen and colour as
// they were.
#pragma once

#include <optional>
#include <string>

#include "platform/platform.h"
#include "session/theme.h"

namespace varn {

// table: a DOS name with or without ".DBF". exclusive: false when absent.
// attempts: 5 when absent; 0 tries without limit (the notice then counts 0,
// -1, -2 ...). Returns true iff the table is open in the selected area;
// false at once, without a notice, when neither the name nor the name with
// ".DBF" is a file, and false after the last refused attempt. Other open
// errors go to the error procedures.
bool open_table_retrying(Platform& platform, const Theme& theme, const std::string& table,
                         std::optional<bool> exclusive = std::nullopt,
                         std::optional<int> attempts = std::nullopt);

}  // namespace varn

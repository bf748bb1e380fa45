#include "table_sharing/retried_open.h"

#include <chrono>

#include "screen_layout/screen_utilities.h"

namespace varn {

namespace {

constexpr Rect kNotice{13, 1, 16, 78};
constexpr auto kNoticeWait = std::chrono::seconds(2);

}  // namespace

bool open_table_retrying(Platform& p, const Theme& theme, const std::string& table,
                         std::optional<bool> exclusive, std::optional<int> attempts) {
  Routine routine(p.routines, "USE_NET");
  const bool exclusively = exclusive.value_or(false);
  int left = attempts.value_or(5);

  // The table's own name first: it is the one that exists, found with one
  // lookup, where the name as given would cost reading the directory.
  if (!p.paths.exists(table + ".DBF") && !p.paths.exists(table)) return false;
  const bool unlimited = left == 0;

  while (unlimited || left > 0) {
    p.tables.use(table, exclusively);
    // A refusal by another station is the one outcome tried again; an open
    // that failed otherwise has been through the error procedures.
    if (!p.tables.neterr()) return p.tables.used();

    const ColourSetting colour = p.screen.colour();
    theme.colour(theme.colours.RED);
    const Screen::Saved under = p.screen.save(kNotice);
    p.screen.clear(kNotice);
    p.screen.frame(kNotice, FrameStyle::single);
    theme.colour(theme.colours.RBLINK);
    p.screen.say(14, 12, "Trying to LOCK File: " + table);
    p.screen.say(15, 12, "Count Down: " + std::to_string(left));
    sound_tone(p.tone, 2033, 1);
    sound_tone(p.tone, 1033, 1);
    sound_tone(p.tone, 4033, 1);
    p.keyboard.inkey(kNoticeWait);
    p.screen.set_colour(colour);
    p.screen.restore(under);
    --left;
  }
  return false;
}

}  // namespace varn

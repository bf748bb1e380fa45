#include "help/context_help.h"

#include <chrono>

#include "help/help_call.h"
#include "help/key_summaries.h"
#include "help/manual_viewer.h"
#include "platform/keyboard/key_codes.h"
#include "platform/values/ascii_text.h"
#include "screen_layout/screen_utilities.h"
#include "table_sharing/index_build.h"
#include "table_sharing/retried_open.h"
#include "widgets/memo_editor.h"

namespace varn {

namespace {

using namespace std::chrono_literals;

constexpr int kHelpArea = 9;
constexpr const char* kHomeTable = kHelpTableHome;
constexpr const char* kLocalTable = kHelpTableLocal;
constexpr Rect kCallerRows{1, 0, 24, 79};
constexpr Rect kWindow{1, 0, 23, 79};

// What the help found the caller with, given back on every way out.
struct CallerState {
  int row = 0, col = 0;       // RRO, RCO
  Screen::Saved rows;         // HELPSC
  ColourSetting colour;       // HELPCO
  int area = 1;               // XHELP
};

void leave(Platform& p, const Theme& theme, const Session& session, const CallerState& caller) {
  p.tables.select(kHelpArea);
  if (p.tables.used()) p.tables.close();
  p.tables.select(caller.area);
  p.screen.restore(caller.rows);
  p.keyboard.bind(key::kF1, help_hot_key(p, theme, session));
  p.screen.set_colour(caller.colour);
  p.screen.move_cursor(caller.row, caller.col);
}

// The record of a new context cannot be added while another station holds
// the lock of the record it would become, or holds the adding of keys past
// a couple of seconds: rather than write the key into whatever record the
// pointer stands on, the help call gives up.
void say_busy(Platform& p, const Theme& theme) {
  theme.colour(theme.colours.INVERSE1);
  p.screen.say(24, 0, std::string(80, ' '));
  p.screen.say(24, 1, "The help table is in use at another station: the note cannot be added now.");
  sound_tone(p.tone, 1033, 2);
  p.keyboard.inkey(10s);
}

}  // namespace

Keyboard::HotKey help_hot_key(Platform& platform, const Theme& theme, const Session& session) {
  return [&platform, &theme, &session](const WaitState& wait) {
    run_context_help(platform, theme, session, wait.routine, wait.line, wait.variable);
  };
}

int note_editor_action(Platform& platform, const Theme& theme, int /*mode*/, int line, int column) {
  Routine routine(platform.routines, "HELP_UDF");
  theme.colour(theme.colours.INVERSE2);
  platform.screen.say(22, 68, pad_right(std::to_string(line) + "/" + std::to_string(column), 10));
  theme.colour(theme.colours.WHITE);
  return MemoAnswer::default_action;
}

void run_context_help(Platform& p, const Theme& theme, const Session& session,
                      const std::string& routine_name, int /*line*/, const std::string& variable) {
  Routine routine(p.routines, "VARNHELP");
  Screen& s = p.screen;

  p.keyboard.bind(key::kF1, nullptr);
  CallerState caller;
  caller.row = s.row();
  caller.col = s.col();
  caller.rows = s.save(kCallerRows);
  caller.colour = s.colour();

  theme.colour(theme.colours.BLUE);
  s.clear({24, 0, 24, 79});
  s.clear(kWindow);
  s.frame(kWindow, FrameStyle::single);
  theme.colour(theme.colours.INVERSE);
  say_centred(p.screen,
              "[ " + std::string(trim_blanks(session.module_name)) +
                  " HELP     Program:" + routine_name + "   Variable: " + variable + " ]",
              1);
  theme.colour(theme.colours.CYAN);

  if (const auto& summary = key_summary_for(routine_name); !summary.empty()) {
    show_key_summary(p.screen, theme, summary);
    p.keyboard.inkey(90s);
  }

  caller.area = p.tables.selected();
  if (!p.paths.exists(std::string(kHomeTable) + ".DBF") &&
      !p.paths.exists(std::string(kLocalTable) + ".DBF")) {
    leave(p, theme, session, caller);
    return;
  }

  // Temporaries that stations killed at work left beside the help tables,
  // at the first help call of the run.
  p.leftovers.sweep_once(p.paths.host_directory(kHomeTable));
  p.leftovers.sweep_once(p.paths.host_directory(kLocalTable));
  p.tables.select(kHelpArea);
  std::string table = kHomeTable;
  if (!open_table_retrying(p, theme, table, false, 5)) {
    table = kLocalTable;
    if (!open_table_retrying(p, theme, table, false, 5)) {
      leave(p, theme, session, caller);
      return;
    }
  }

  register_index_functions(p);
  if (p.paths.exists(table + ".NTX")) {
    p.tables.set_index(table + ".NTX");
  } else {
    build_index_with_progress(p, theme, table, table, kHelpIndexKey);
    p.tables.set_index(table + ".NTX");
  }

  // The record of a new context is added with its key, under the lock
  // every adding station takes and with the seek made again once it is
  // held: no context ever gets two records.
  const std::string key = help_key(session.module_name, routine_name, variable);
  std::string note_text;
  switch (p.tables.seek_or_append(key, {{"MODULE", key.substr(0, 10)},
                                        {"CALLPRG", key.substr(10, 10)},
                                        {"HELPVAR", key.substr(20, 10)}})) {
    case db::WorkAreas::KeyedAppend::added:
      p.tables.unlock();
      break;
    case db::WorkAreas::KeyedAppend::found: {
      const Value note = p.tables.get("HELP_NOTE");
      if (is_text(note)) note_text = std::get<std::string>(note);
      break;
    }
    case db::WorkAreas::KeyedAppend::refused:
      if (p.tables.neterr()) say_busy(p, theme);
      leave(p, theme, session, caller);
      return;
  }

  s.set_cursor_visible(false);
  theme.colour(theme.colours.BLUE);
  s.clear(kWindow);
  s.frame(kWindow, FrameStyle::single);
  s.say(21, 0, "\xC3" + std::string(78, '\xC4') + "\xB4");
  theme.colour(theme.colours.INVERSE);
  const Value callprg = p.tables.get("CALLPRG");
  say_centred(p.screen,
              "[ VARN HELP    Called by Program: " +
                  pad_right(is_text(callprg) ? std::get<std::string>(callprg) : "", 10) +
                  "   Variable: " + variable + " ]",
              1);
  theme.colour(theme.colours.INVERSE2);
  s.say(22, 1, std::string(78, ' '));
  s.say(22, 5, "Esc  (Exit)   Ctrl W (Save Changes)   F1 (Read Manual)");

  // The note as read above (a new context's record has none): reading it
  // again would cost the memo file's reads once more.
  if (empty_text(note_text)) {
    theme.colour(theme.colours.INVERSE1);
    s.clear({10, 12, 18, 69});
    s.frame({10, 12, 18, 69}, FrameStyle::double_line);
    s.say(11, 17, "No Online Help Messages Exist for this prompt...");
    s.say(13, 17, "You can type in any help message you wish, or");
    s.say(14, 17, "press  F1  to view the document for " + session.module_name + ".");
    theme.colour(theme.colours.BINVERSE);
    s.say(17, 17, "          Press any key to continue...");
    if (p.keyboard.inkey(10s) == key::kF1) p.keyboard.queue({key::kF1});
  }

  HelpCall call;
  theme.colour(theme.colours.WHITE);
  s.set_cursor_visible(true);
  p.keyboard.bind(key::kF1, showdoc_hot_key(p, theme, session, call));
  call.chapters_built = false;
  MemoEdit edit;
  edit.text = note_text;
  edit.rect = {2, 1, 20, 78};
  edit.editable = true;
  edit.user_function = [&p, &theme](int mode, int line, int column) {
    return note_editor_action(p, theme, mode, line, column);
  };
  edit.tab_width = 4;
  edit.changed = &call.note_typed;
  note_text = memoedit(p.screen, p.keyboard, edit);

  p.keyboard.bind(key::kF1, nullptr);

  if (p.keyboard.last_key() != key::kEscape) {
    // The note, its date and its user in one change of the record: when the
    // record cannot be written, the note stays as it was too.
    if (p.tables.rlock_waiting())
      p.tables.put_fields({{"HELP_NOTE", note_text},
                           {"LASTDATE", p.clock.local().date},
                           {"LASTUSER", session.signed_in_user.empty() ? session.last_signed_in_user
                                                                       : session.signed_in_user}});
    p.tables.unlock();
    p.tables.commit();
  }

  leave(p, theme, session, caller);
}

}  // namespace varn

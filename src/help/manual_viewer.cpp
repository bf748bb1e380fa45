/*
 * Shows the module's manual as running text and lets the user page, jump to a chapter or search.
 * The text is handled in 512-byte blocks, not lines: view writes each block where the one before
 * ended, and the file position tells where the user is. Code that moves the position or the cursor
 * must therefore leave both fit for the next read in view. A Viewer serves one call; the chapter
 * list is kept in HelpCall, so a later F1 in the same help call need not build it again.
 */
#include "help/manual_viewer.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string_view>
#include <vector>

#include "help/chapter_list.h"
#include "help/manual_file.h"
#include "help/manual_search.h"
#include "platform/keyboard/key_codes.h"
#include "platform/values/ascii_text.h"
#include "screen_layout/screen_utilities.h"
#include "widgets/form.h"
#include "widgets/option_box.h"

namespace varn {

namespace {

using namespace std::chrono_literals;

constexpr int kBlock = kWindow;
constexpr int kOverlap = kWindowOverlap;
constexpr int kContentsRead = 8000;
// From the end of the window in which TABLE OF CONTENTS was found back to 78
// bytes past its start, where the contents are read from; in the first
// window a heading that starts before that byte has them read from the
// start of the file instead.
constexpr int kContentsBack = 434;
constexpr size_t kContentsSkip = kBlock - kContentsBack;
constexpr int kFindWidth = 30;
// A page is filled while the cursor stands above these rows.
constexpr int kFirstScreenRows = 7;
constexpr int kHomeRows = 8;
// A block of carriage returns never moves the cursor down: filling a page
// stops after this many blocks all the same.
constexpr int kMostFillBlocks = 25;

constexpr std::string_view kKeyBar = " Esc (Exit)   F1 (Help)   F5 (Find)   PgUp/PgDn";
constexpr std::string_view kEndMessage = " End or Beginning of File! ";

class Viewer {
 public:
  Viewer(Platform& platform, const Theme& theme, const Session& session, HelpCall& call)
      : p_(platform), theme_(theme), session_(session), call_(call), buffer_(kBlock, ' ') {}

  void run() {
    const Screen::Saved whole = p_.screen.save_all();
    // While this is off, F1 arrives from inkey as a key, which view answers with the key summary,
    // instead of opening a second viewer on top of this one.
    p_.keyboard.bind(key::kF1, nullptr);
    std::fill(buffer_.begin(), buffer_.end(), ' ');
    p_.screen.set_cursor_visible(false);
    theme_.colour(theme_.colours.CYAN);
    fresh_page();
    find_text_.clear();

    const std::string document = std::string(trim_right_blanks(session_.module_name)) + ".DOC";
    // Without a manual only this block is skipped: the screen still comes back and F1 is still
    // bound again.
    if (std::optional<ManualFile> opened = open_manual(p_, session_.installed_data, document)) {
      manual_ = &*opened;
      manual_->seek(0);
      view();
      manual_ = nullptr;
    }

    p_.screen.restore(whole);
    p_.keyboard.queue({key::kLeft, key::kRight});
    theme_.colour(theme_.colours.WHITE);
    p_.screen.set_cursor_visible(true);
    p_.keyboard.bind(key::kF1, showdoc_hot_key(p_, theme_, session_, call_));
    // An empty stored note with nothing typed: the editor has nothing to
    // keep, and ends without saving. Typed text is never thrown away.
    if (!call_.note_typed && empty_text(stored_note())) p_.keyboard.queue({key::kEscape});
  }

 private:
  void view() {
    int64_t n = read_block();
    // The loop ends with one block read but not yet shown, which is why a show_block follows it. A
    // manual of 300 bytes skips the loop and is shown by that call alone.
    for (int i = 0; n == kBlock && p_.screen.row() < kFirstScreenRows && i < kMostFillBlocks; ++i) {
      show_block();
      n = read_block();
    }
    show_block();

    for (;;) {
      // A short read marks either end of the file, as a position before the start delivers
      // nothing. The page is written anew from the buffer, in which the bytes not delivered are
      // still the old ones.
      if (read_block() < kBlock) {
        fresh_page();
        write_buffer();
        theme_.colour(theme_.colours.BINVERSE2);
        p_.screen.console_out(kEndMessage);
        theme_.colour(theme_.colours.CYAN);
        remember_and_draw_key_bar();
      } else {
        show_block();
      }

      // After five minutes without a key the answer is 0, which closes the viewer as Esc does. A
      // key not listed goes on to the read at the top and so pages down.
      const int key = p_.keyboard.inkey(300s);
      switch (key) {
        case key::kHome:
          manual_->seek(0);
          fresh_page();
          fill_page(kHomeRows);
          break;
        case key::kEnd:
          manual_->seek(-kBlock, LowFiles::from_end);
          fresh_page();
          // In a manual of 512 bytes or more, the last 512 are first shown as an ordinary block;
          // the queued Enter then causes a read of 0 bytes, which brings up the end message under
          // the same text.
          p_.keyboard.queue({key::kEnter});
          break;
        case key::kPgUp:
          // The position stands after the last bytes read, so this goes from 5120 to 3072, say,
          // and the page is filled forward from there.
          manual_->seek(-4 * kBlock, LowFiles::from_current);
          fresh_page();
          fill_page(kFirstScreenRows);
          break;
        case key::kF1: key_summary(); break;
        case key::kF5:
          if (!panel()) return;
          break;
        case key::kEscape:
        case 0: return;
        default: break;
      }
    }
  }

  // Reads the next block into the buffer; the bytes not delivered keep what
  // they held.
  int64_t read_block() { return manual_->read(buffer_.data(), kBlock); }

    void fill_page(int rows) {
    for (int i = 0; p_.screen.row() < rows && i < kMostFillBlocks; ++i) {
      read_block();
      show_block();
    }
  }

  void write_buffer() { write_text(buffer_); }

  void write_text(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
      // A tab becomes eight blanks wherever it stands, not a move to a tab stop: from column 3 the
      // text goes on at column 11.
      if (c == '\t') out.append(8, ' ');
      else out += c;
    }
    p_.screen.console_out(out);
  }

  void show_block() {
    write_buffer();
    remember_and_draw_key_bar();
  }

  void remember_and_draw_key_bar() {
    // Taken before the bar is drawn, since drawing moves the cursor; draw_key_bar puts it back
    // here, so that the next block joins on to the text.
    rrow_ = p_.screen.row();
    ccol_ = p_.screen.col();
    draw_key_bar();
  }

  void draw_key_bar() {
    theme_.colour(theme_.colours.INVERSE1);
    p_.screen.clear({0, 0, 0, 79});
    p_.screen.say(0, 0, kKeyBar);
    p_.screen.move_cursor(rrow_, ccol_);
    theme_.colour(theme_.colours.CYAN);
  }

  void fresh_page() {
    p_.screen.clear_all();
    p_.screen.clear({1, 0, 1, 79});
    p_.screen.move_cursor(1, 0);
  }

  std::string stored_note() {
    // With no table open or no such field the note counts as empty, and run may then queue Esc.
    if (!p_.tables.used() || p_.tables.field_index("HELP_NOTE") < 0) return "";
    const Value note = p_.tables.get("HELP_NOTE");
    return is_text(note) ? std::get<std::string>(note) : "";
  }

  void key_summary() {
    const Rect region{6, 2, 22, 77};
    const Screen::Saved under = p_.screen.save(region);
    const int row = p_.screen.row(), col = p_.screen.col();
    const ColourVariables& c = theme_.colours;
    theme_.colour(c.INVERSE1);
    p_.screen.clear(region);
    p_.screen.frame(region, FrameStyle::double_line);
    p_.screen.set_cursor_visible(true);
    const std::string module(trim_blanks(session_.module_name));
    struct Line {
      int row, col;
      const std::string* colour;
      std::string text;
    };
    const Line lines[] = {
        {7, 5, &c.INVERSE1, "While viewing the document for " + module + " the keyboard is configured"},
        {8, 5, &c.INVERSE1, "as followed:"},
        {10, 11, &c.INVERSE1, "Esc        Exit"},
        {11, 11, &c.INVERSE1, "F5         Find a string. This search is not case sensitive"},
        {12, 11, &c.INVERSE1, "           Examples:"},
        {15, 11, &c.INVERSE1, "Home       Return to the beginning of the document"},
        {16, 11, &c.INVERSE1, "End        Go to the bottom of the document"},
        {17, 11, &c.INVERSE1, "PgUp       Page up "},
        {19, 11, &c.INVERSE1, "Any other key moves acts like PgDn (page down)"},
        {10, 11, &c.INVERSE, "Esc"},
        {11, 11, &c.INVERSE, "F5"},
        {15, 11, &c.INVERSE, "Home"},
        {16, 11, &c.INVERSE, "End"},
        {17, 11, &c.INVERSE, "PgUp"},
        {12, 36, &c.INVERSE, "PAGE: 50"},
        {13, 36, &c.INVERSE, "INTRODUCTION"},
        {14, 36, &c.INVERSE, "REPORTS"},
    };
    for (const Line& l : lines) {
      theme_.colour(*l.colour);
      p_.screen.say(l.row, l.col, l.text);
    }
    theme_.colour(c.BINVERSE);
    say_centred(p_.screen, "Press any key to continue...", 21);
    p_.keyboard.inkey(30s);
    theme_.colour(c.CYAN);
    p_.screen.restore(under);
    // The next block is written from the cursor, so it must stand where the page ended.
    p_.screen.move_cursor(row, col);
  }

  // The F5 panel. Returns false when the viewer is to close.
  bool panel() {
    // Wider than the box, which spans columns 7 to 72: the find line blanks columns 5 to 76 of row
    // 4, and those must come back too.
    const Rect region{3, 0, 21, 79};
    const Screen::Saved under = p_.screen.save(region);
    theme_.colour(theme_.colours.BLUE);
    p_.screen.clear({3, 7, 21, 72});
    p_.screen.frame({3, 7, 21, 72}, FrameStyle::double_line);
    theme_.colour(theme_.colours.INVERSE);
    say_centred(p_.screen, "[ Select Chapter or Find A String ]", 3);

    // Must be taken before the seek to 0. A typed text is searched for from here, the search from
    // the start ends by it, and reading resumes here when nothing is found.
    search_start_ = manual_->position();
    manual_->seek(0);
    theme_.colour(theme_.colours.RBLINK);
    p_.screen.say(8, 35, "Standby!");
    // The searches test the whole buffer and a short read leaves its tail alone; blanks keep the
    // page last shown from being found there.
    std::fill(buffer_.begin(), buffer_.end(), ' ');
    if (!call_.chapters_built) {
      p_.display.present();  // the notice stands while the list is read
      build_chapter_list();
    }

    p_.screen.say(8, 35, std::string(8, ' '));
    manual_->seek(0);
    p_.screen.set_cursor_visible(false);
    theme_.colour(theme_.colours.WHITE);
    OptionBox box;
    box.rect = {4, 9, 20, 70};
    box.items = offered_chapters(call_.chapter_menu);
    const int choice = achoice(p_.screen, p_.keyboard, box);
    theme_.colour(theme_.colours.CYAN);

    if (choice == 0) {
      p_.screen.restore(under);
      return false;
    }
    if (choice == 1) {
      find_text_.resize(kFindWidth, ' ');
      p_.screen.set_cursor_visible(true);
      p_.screen.say(4, 5, std::string(72, ' '));
      p_.screen.say(4, 5, "Find String: ");
      std::vector<FormField> fields{
          {.row = 4, .col = 18, .value = &find_text_, .picture = "@!", .variable = "BUFFER1"}};
      read_form(p_.screen, p_.keyboard, fields, "SHOWDOC", p_.status_indicators);
      manual_->seek(search_start_);
    } else {
      // Choice 2 is items[1]. With the byte FE and a blank in front, places where the title stands
      // without them do not match. The position is still 0, so the search begins at the start of
      // the manual.
      find_text_ = "\xFE " + box.items[static_cast<size_t>(choice - 1)];
    }

    std::fill(buffer_.begin(), buffer_.end(), ' ');
    p_.screen.set_cursor_visible(false);
    theme_.colour(theme_.colours.CYAN);
    p_.screen.restore(under);
    find_text_ = std::string(trim_blanks(find_text_));
    p_.screen.move_cursor(rrow_, ccol_);
    // Esc in the form, or a text of blanks only, skips the search; the position is already back at
    // search_start_, so view reads on from there.
    if (p_.keyboard.last_key() != key::kEscape && !find_text_.empty()) search();
    return true;
  }

  void build_chapter_list() {
    // Set before the heading is looked for, so the manual is read for the list once in a help call
    // even when the heading is missing.
    call_.chapters_built = true;
    find_text_ = std::string(kTableOfContents);
    const WindowSearch contents(kTableOfContents);
    int64_t window = 0;
    int64_t n = read_block();
    while (n == kBlock && !contents.in(buffer_.data(), buffer_.size())) {
      // Windows start at 0, 432, 864 and so on; window is 0 only while the first one is in the
      // buffer, which the test after the loop relies on.
      window = manual_->seek(-kOverlap, LowFiles::from_current);
      n = read_block();
    }
    // A heading at byte 600 is found in the window from 432; reading stands at 944 and goes back
    // 434 to 510, ahead of the heading. For one at byte 20 that step would lead from 512 to 78,
    // past it, hence the start of the file. A miss gives npos, which is never below 78.
    if (window == 0 && contents.find(buffer_.data(), buffer_.size()) < kContentsSkip) manual_->seek(0);
    else manual_->seek(-kContentsBack, LowFiles::from_current);
    std::string text(kContentsRead, ' ');
    manual_->read(text.data(), kContentsRead);
    call_.chapter_menu = chapter_list(text);
  }

  void search() {
    const Rect region{12, 35, 14, 46};
    const Screen::Saved under = p_.screen.save(region);
    theme_.colour(theme_.colours.BINVERSE2);
    p_.screen.clear(region);
    p_.screen.frame(region, FrameStyle::double_line);
    p_.screen.say(13, 36, "Searching!");
    theme_.colour(theme_.colours.CYAN);
    p_.display.present();  // the box stands while the manual is searched

    const bool found = search_windows(*manual_, WindowSearch(find_text_), search_start_, buffer_);
    if (!found) {
      // The next block continues the page where the last text ended.
      p_.screen.restore(under);
      p_.screen.move_cursor(rrow_, ccol_);
      manual_->seek(search_start_);
      return;
    }
    p_.screen.clear_all();
    draw_key_bar();
    p_.screen.clear({1, 0, 1, 79});
    // Must follow draw_key_bar, which puts the cursor back to its place on the old page. The
    // manual stands after the window found, so the next block carries on from this text.
    p_.screen.move_cursor(1, 0);
    write_buffer();
  }

  Platform& p_;
  const Theme& theme_;
  const Session& session_;
  HelpCall& call_;
  ManualFile* manual_ = nullptr;  // while the manual is viewed
  std::string buffer_;            // the read buffer: one block
  std::string find_text_;         // the text searched for
  int64_t search_start_ = 0;      // xh_: the reading position when F5 was pressed
  int rrow_ = 1, ccol_ = 0;
};

}  // namespace

bool empty_text(const std::string& text) {
  return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

// The procedure holds references, call included, so the binding must be removed or replaced before
// the help call ends.
Keyboard::HotKey showdoc_hot_key(Platform& platform, const Theme& theme, const Session& session,
                                 HelpCall& call) {
  return [&platform, &theme, &session, &call](const WaitState&) {
    show_manual(platform, theme, session, call);
  };
}

void show_manual(Platform& platform, const Theme& theme, const Session& session, HelpCall& call) {
  Routine routine(platform.routines, "SHOWDOC");
  Viewer(platform, theme, session, call).run();
}

}  // namespace varn

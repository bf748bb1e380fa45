/*
 * Drives the manual viewer with queued keys over small made-up manuals and checks the screen as it
 * stood when a given key was read. In the fixture, open_note sets up the note's record, manual
 * writes the document, and view runs show_manual to its end and returns the keys left for the note
 * editor. Two tests go through the whole help call instead. The chapter list is also tested
 * without a screen, at the end against the shipped manual. at_key(n) counts from 0 and typed text
 * takes one key a letter, so "needle" moves the count on by six.
 */
#include "help/manual_viewer.h"

#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "help/chapter_list.h"
#include "support/help_fixture.h"

namespace varn::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using C = ColourVariables;

// The viewer's top row: its keys over the page.
const std::string kKeyBar = pad(" Esc (Exit)   F1 (Help)   F5 (Find)   PgUp/PgDn", 80);
const std::string kBlankRow(80, ' ');

class ManualViewerTest : public HelpTest {
 protected:
  // The help table in area 9 on a note's record, as the note editor leaves it.
  void open_note(const std::string& note) {
    make_help_table();
    add_note("VARNPAS", "", note);
    platform.tables.select(9);
    ASSERT_TRUE(platform.tables.use(kHome, false));
    // The viewer looks at the current record to tell an empty note from a written one, so the note
    // added above must be the current one.
    platform.tables.go_top();
  }
  void manual(const std::string& bytes) { write_bytes(drive / "VARNPAS.DOC", bytes); }

  // Runs the viewer on the keys; returns the keys it queued for the editor.
  std::vector<int> view(std::initializer_list<Keys> keys) {
    type(keys);
    show_manual(platform, theme, session, call);
    // Reading until inkey gives 0 also empties the keyboard, so a second view in the same test
    // does not start with the keys the first one queued.
    std::vector<int> queued;
    while (int k = platform.keyboard.inkey()) queued.push_back(k);
    return queued;
  }
  // One run of 512 bytes, the size of one read, for each letter, so a letter on the screen tells
  // which block it came from. A block fills six rows of 80 and 32 cells of a seventh.
  static std::string blocks(const std::string& letters) {
    std::string out;
    for (char c : letters) out += std::string(512, c);
    return out;
  }
  // The screen's rows 1-24 as one text, without the line ends.
  static std::string page(const Screen& s) {
    // Cell k of this text stands at row 1 + k / 80, column k % 80; the whole page is 24 * 80 =
    // 1920 cells, so three blocks (1536) fit and a fourth does not.
    std::string out;
    for (int r = 1; r < 25; ++r) out += row_text(s, r);
    return out;
  }
  // A colour over n cells, as attr_hex writes a row.
  std::string cells(std::string ColourVariables::*colour, int n) const {
    return attr_cells(attr(colour), n);
  }

  // Carries over from one view to the next within a test, including the chapter list once it is
  // built. A test that changes the manual and wants a new list must reset it.
  HelpCall call;
};

TEST_F(ManualViewerTest, ShortManualShowsItsTextTheBlanksAndAtOnceTheEndMessage) {
  open_note("a note");
  manual("Hello\r\nWorld");
  // A copy taken before the viewer draws, to compare with the screen it gives back on closing.
  const Screen before = platform.screen;
  // Left and Right are what the viewer queues for an editor that is to stay open.
  EXPECT_THAT(view({key::kEscape}), ElementsAre(key::kLeft, key::kRight));
  const Screen& s = at_key(0);
  // 5 + 500 blanks after "World": the end message at row 8, column 25.
  EXPECT_EQ(text_rows(s, 0, 8), Rows({
                                    kKeyBar,
                                    pad("Hello", 80),
                                    pad("World", 80),
                                    kBlankRow,
                                    kBlankRow,
                                    kBlankRow,
                                    kBlankRow,
                                    kBlankRow,
                                    pad("                          End or Beginning of File!", 80),
                                }));
  EXPECT_EQ(attr_hex(s, 0), cells(&C::INVERSE1, 80));
  EXPECT_EQ(attr_hex(s, 1), cells(&C::CYAN, 80));
  // The message takes 27 cells, its 25 letters and blanks with one blank on either side: 25 + 27 +
  // 28 = 80.
  EXPECT_EQ(attr_hex(s, 8), cells(&C::CYAN, 25) + cells(&C::BINVERSE2, 27) + cells(&C::CYAN, 28));
  // Closed: the screen back, F1 bound to the viewer again, cursor on.
  EXPECT_EQ(screen_text(platform.screen), screen_text(before));
  EXPECT_TRUE(platform.keyboard.bound(key::kF1));
  EXPECT_TRUE(platform.screen.cursor_visible());
}

TEST_F(ManualViewerTest, EndShowsTheLastBlockAgainWithTheEndMessageAndEatsItsEnter) {
  open_note("a note");
  std::string text_bytes;
  // Each line is 11 bytes with its CR LF, so the manual has 2200 bytes, more than one page and
  // more than one block.
  for (int i = 1; i <= 200; ++i) text_bytes += "Line " + std::to_string(1000 + i) + "\r\n";
  manual(text_bytes);
  EXPECT_THAT(view({key::kEnd, "x", key::kEscape}), ElementsAre(key::kLeft, key::kRight));
  // The last block (from the end of line 1153) scrolled up under the end
  // message: its last 23 lines.
  Rows last_block;
  for (int line = 1178; line <= 1200; ++line)
    last_block.push_back(pad("Line " + std::to_string(line), 80));
  last_block.push_back(pad(" End or Beginning of File!", 80));
  EXPECT_EQ(text_rows(at_key(1), 1, 24), last_block);
}

TEST_F(ManualViewerTest, PagingPastTheEndShowsTheShortReadThenTheRestOfThePreviousBlock) {
  open_note("a note");
  manual(blocks("AB") + std::string(100, 'C'));
  view({key::kEscape});
  // The 100 bytes of C over the start of the block of B, then the message.
  const std::string b_row(80, 'B');
  // The last read brings 100 bytes and leaves 412 of B in the buffer: 60 on row 2, four full rows
  // of 80, and 32 on row 7, where the message follows.
  EXPECT_EQ(text_rows(at_key(0), 1, 7),
            Rows({
                std::string(80, 'C'),
                std::string(20, 'C') + std::string(60, 'B'),
                b_row,
                b_row,
                b_row,
                b_row,
                pad(std::string(32, 'B') + " End or Beginning of File!", 80),
            }));
}

TEST_F(ManualViewerTest, FirstScreenHomeAndPgUpFillThePage) {
  open_note("a note");
  manual(blocks("ABCDEFGH"));
  // Reading stands at byte 1536 after Home has filled the page, and the two PgDn take it to 2560,
  // the end of E. PgUp goes back 2048 from there, to byte 512, where B begins.
  view({key::kPgDn, key::kHome, key::kPgDn, key::kPgDn, key::kPgUp, key::kEscape});
  const std::string first = page(at_key(0));
  EXPECT_EQ(first.substr(0, 3 * 512), blocks("ABC"));
  // Home: the first two blocks (the cursor stood above row 8 after one),
  // and the next pass's block: the first screen again.
  EXPECT_EQ(page(at_key(2)).substr(0, 3 * 512), blocks("ABC"));
  // PgUp from after E: back 2048 bytes to B; one block fills above row 7,
  // then the next block.
  EXPECT_EQ(page(at_key(5)).substr(0, 2 * 512), blocks("BC"));
}

TEST_F(ManualViewerTest, BeforeTheStartTheBufferIsShownAgainWithTheEndMessage) {
  open_note("a note");
  manual(blocks("ABC"));
  view({key::kPgUp, key::kHome, key::kEscape});
  // From after C back 2048 bytes: before the start, nothing read.
  EXPECT_THAT(page(at_key(1)), HasSubstr(" End or Beginning of File! "));
  // Home still works after the failed step back: 1536 - 2048 is byte -512, and reading starts
  // again at byte 0.
  EXPECT_EQ(page(at_key(2)).substr(0, 512), blocks("A"));
}

TEST_F(ManualViewerTest, KeySummaryThenTheViewMovesOnOneBlock) {
  open_note("a note");
  manual(blocks("ABCD"));
  view({key::kF1, "x", key::kEscape});
  // The summary over the page (blocks A to C).
  const Screen& summary = at_key(1);
  // The two columns on each side of the box show the page beneath it. A gives way to B on row 7 at
  // column 32, B to C on row 13 at column 64, and C ends on row 20 at column 16, so the right-hand
  // edge changes one row before the left.
  EXPECT_EQ(text_rows(summary, 6, 21),
            Rows({
                "AA╔══════════════════════════════════════════════════════════════════════════╗AA",
                "AA║  While viewing the document for VARNPAS the keyboard is configured       ║BB",
                "BB║  as followed:                                                            ║BB",
                "BB║                                                                          ║BB",
                "BB║        Esc        Exit                                                   ║BB",
                "BB║        F5         Find a string. This search is not case sensitive       ║BB",
                "BB║                   Examples:     PAGE: 50                                 ║BB",
                "BB║                                 INTRODUCTION                             ║CC",
                "CC║                                 REPORTS                                  ║CC",
                "CC║        Home       Return to the beginning of the document                ║CC",
                "CC║        End        Go to the bottom of the document                       ║CC",
                "CC║        PgUp       Page up                                                ║CC",
                "CC║                                                                          ║CC",
                "CC║        Any other key moves acts like PgDn (page down)                    ║CC",
                "CC║                                                                          ║  ",
                "  ║                       Press any key to continue...                       ║  ",
            }));
  // The eight cells in the other colour, from column 36, are the example "PAGE: 50".
  EXPECT_EQ(attr_hex(summary, 12), cells(&C::CYAN, 2) + cells(&C::INVERSE1, 34) +
                                       cells(&C::INVERSE, 8) + cells(&C::INVERSE1, 34) +
                                       cells(&C::CYAN, 2));
  // The 28 cells from column 26 are the prompt "Press any key to continue...".
  EXPECT_EQ(attr_hex(summary, 21), cells(&C::CYAN, 2) + cells(&C::INVERSE1, 24) +
                                       cells(&C::BINVERSE, 28) + cells(&C::INVERSE1, 24) +
                                       cells(&C::CYAN, 2));
  EXPECT_THAT(page(at_key(2)), HasSubstr(std::string(80, 'D')));
}

// A manual with a table of contents and chapters far apart.
std::string manual_with_chapters() {
  // The contents heading begins at byte 114 (12 + 100 + 2), beyond the 78 bytes that the reading
  // of the contents skips in its window.
  std::string m = "The manual\r\n" + std::string(100, '=') + "\r\nTable of Contents\r\n\r\n";
  m += "1. First chapter ......... First Chapter\r\n";
  m += "2. Second chapter ........ Second Chapter\r\n";
  m += "3. Third chapter ......... Third Chapter\r\n\r\n";
  // This filler and the ones of 2000 below are longer than a page of 1920 cells, so a heading on
  // the screen shows that the search went to that chapter and not just near it.
  m += std::string(3000, '.') + "\r\n";
  // Byte FE marks a heading and is drawn as a small square. The contents hold the same titles
  // without it, so a search for the marked title passes the contents by.
  m += "\xFE First Chapter\r\nText of one.\r\n" + std::string(2000, '-') + "\r\n";
  m += "\xFE Second Chapter\r\nText of two.\r\n" + std::string(2000, '-') + "\r\n";
  m += "\xFE Third Chapter\r\nText of three.\r\n" + std::string(2000, '-') + "\r\n";
  return m;
}

TEST_F(ManualViewerTest, AChapterLandsOnItsHeading) {
  open_note("a note");
  manual(manual_with_chapters());
  // The menu opens on the find entry, so two Downs reach the second chapter. Key 1 is read by the
  // open menu, key 4 by the viewer after the jump.
  view({key::kF5, key::kDown, key::kDown, key::kEnter, "x", key::kEscape});
  EXPECT_EQ(text_rows(at_key(1), 3, 8),
            Rows({
                "Table o╔══════════════[ Select Chapter or Find A String ]═══════════════╗       ",
                "       ║ Find Any String:                                               ║       ",
                "1. Firs║ First Chapter                                                  ║       ",
                "2. Seco║ Second Chapter                                                 ║       ",
                "3. Thir║ Third Chapter                                                  ║       ",
                "       ║                                                                ║       ",
            }));
  // The list stays in the call, so the next F5 need not build it again.
  EXPECT_TRUE(call.chapters_built);
  EXPECT_EQ(text_rows(at_key(4), 3, 4),
            Rows({
                "■ Second Chapter                                                                ",
                pad("Text of two.", 80),
            }));
}

TEST_F(ManualViewerTest, WithoutTableOfContentsTheMenuComesFromTheLastBytesRead) {
  open_note("a note");
  // No contents heading exists here, so the search for it runs to the end of the file. The last 17
  // bytes hold one entry, and that becomes the menu's one chapter.
  manual(blocks("AB") + "x .... Last One\r\n");
  view({key::kF5, key::kEscape});
  EXPECT_EQ(text_rows(at_key(1), 4, 6),
            Rows({
                "BBBBBBB║ Find Any String:                                               ║BBBBBBB",
                "BBBBBBB║ Last One                                                       ║BBBBBBB",
                "BBBBBBB║                                                                ║BBBBBBB",
            }));
}

TEST_F(ManualViewerTest, FindFieldOpensWithTheLastSearchText) {
  open_note("a note");
  manual(manual_with_chapters());
  // Key 2 is read in the field of the first opening, key 20 by the viewer after the hit, key 23 in
  // the field of the last opening.
  view({key::kF5, key::kEnter, key::kEscape,
        key::kF5, key::kEnter, key::kCtrlY, "text of three", key::kEnter, "x",
        key::kF5, key::kEnter, key::kEscape, key::kEscape});
  // The opening that built the list offers TABLE OF CONTENTS.
  EXPECT_EQ(text(at_key(2), 4), pad("     Find String: TABLE OF CONTENTS", 80));
  EXPECT_THAT(page(at_key(20)), HasSubstr("Text of three."));
  // The text typed in small letters comes back in capitals. The word "Text" at the left is the
  // found page showing beside the field.
  EXPECT_EQ(text(at_key(23), 4), pad("Text Find String: TEXT OF THREE", 80));
}

TEST_F(ManualViewerTest, EscOrAnEmptyFindSearchesNothingAndTheViewMovesOnOneBlock) {
  open_note("a note");
  manual(blocks("ABCDEF"));
  // Esc leaves the field the first time. The second time Ctrl-Y empties it, so Enter hands over an
  // empty text.
  view({key::kF5, key::kEnter, key::kEscape, "x",
        key::kF5, key::kEnter, key::kCtrlY, key::kEnter, "x", key::kEscape});
  EXPECT_THAT(page(at_key(3)), HasSubstr(std::string(80, 'D')));
  EXPECT_THAT(page(at_key(8)), HasSubstr(std::string(80, 'E')));
}

TEST_F(ManualViewerTest, CancellingTheChapterMenuClosesTheViewer) {
  open_note("a note");
  manual(manual_with_chapters());
  EXPECT_THAT(view({key::kF5, key::kEscape}), ElementsAre(key::kLeft, key::kRight));
  // Both keys were used: F5 opened the menu, and the one Esc closed the menu and the viewer
  // together.
  EXPECT_EQ(term.pending(), 0u);
}

TEST_F(ManualViewerTest, SearchGoesRoundToTheStartAndAMissStaysWhereReadingStood) {
  open_note("a note");
  // The first line is 21 bytes with its CR LF and shifts the blocks by as much. The hit fills the
  // page up to byte 1536, and the block that "y" reads from there is 21 bytes of C and 491 of D.
  manual("Needle at the start\r\n" + blocks("ABCDEFGH"));
  // End puts reading behind the needle, so the search has to go round. Key 12 is the "y" after the
  // hit, key 24 the "z" after the miss.
  view({key::kEnd, "x", key::kF5, key::kEnter, key::kCtrlY, "needle", key::kEnter, "y",
        key::kF5, key::kEnter, key::kCtrlY, "nowhere", key::kEnter, "z", key::kEscape});
  EXPECT_EQ(text_rows(at_key(12), 0, 1), Rows({kKeyBar, pad("Needle at the start", 80)}));
  // A miss shows no message; the view goes on from where reading stood
  // (after the block of C and D that "y" paged to).
  EXPECT_THAT(page(at_key(24)), HasSubstr(std::string(21, 'C') + std::string(491, 'D')));
  EXPECT_THAT(page(at_key(24)), ::testing::Not(HasSubstr("Searching!")));
}

TEST_F(ManualViewerTest, ATextAcrossTwoWindowsIsFoundInTheSecond) {
  open_note("a note");
  // The text begins at byte 508 and ends at 515, so the first window of 512 bytes holds just its
  // first half. In the second it stands 508 - 432 = 76 bytes in.
  manual(std::string(508, 'a') + "Straddle" + std::string(3000, 'b'));
  view({key::kF5, key::kEnter, key::kCtrlY, "straddle", key::kEnter, "x", key::kEscape});
  // The window from byte 432, which overlaps the first by 80 bytes.
  EXPECT_EQ(text_rows(at_key(12), 1, 2),
            Rows({std::string(76, 'a') + "Stra", "ddle" + std::string(76, 'b')}));
}

TEST_F(ManualViewerTest, StandbyAndSearchingReachTheTerminalBeforeTheWork) {
  open_note("a note");
  manual(manual_with_chapters());
  // The notices stand on the screen while the work runs, between two key reads, so the screens
  // kept at the keys could not prove them. This keeps the presented screens as well.
  witness.keep_presented = true;
  view({key::kF5, key::kEnter, key::kCtrlY, "text of three", key::kEnter, key::kEscape});
  auto shown = [&](int row, int col, const std::string& notice) {
    return std::any_of(witness.presented.begin(), witness.presented.end(), [&](const Screen& s) {
      return text(s, row, col, col + static_cast<int>(notice.size()) - 1) == notice;
    });
  };
  EXPECT_TRUE(shown(8, 35, "Standby!"));
  EXPECT_TRUE(shown(13, 36, "Searching!"));
}

TEST_F(ManualViewerTest, AfterAMissTheNextBlockContinuesThePageWhereTheTextEnded) {
  open_note("a note");
  manual(blocks("ABCDEFGH"));
  // Paging on from the first screen, and a search without a hit from
  // there, show the same next block in the same place.
  view({"x", key::kEscape});
  // Copied before the second view runs. The last screen kept is the one at the closing Esc in both
  // runs, whatever number of keys came before it.
  const Screen paged = witness.at_key.back();
  view({key::kF5, key::kEnter, key::kCtrlY, "nowhere", key::kEnter, key::kEscape});
  EXPECT_EQ(screen_text(witness.at_key.back()), screen_text(paged));
}

TEST_F(ManualViewerTest, ContentsAtTheStartOfTheFileLoseNoEntry) {
  // With the heading at byte 0 these entries end at byte 60, so reading from byte 78 as usual
  // would lose all three.
  const std::string entries = "1 .... Alpha\r\n2 .... Beta\r\n3 .... Gamma\r\n";
  const std::string body = "\r\n\xFE Alpha\r\nOne.\r\n\xFE Beta\r\nTwo.\r\n\xFE Gamma\r\nThree.\r\n" + blocks("z");
  // Contents from byte 100 are read from byte 78 of their window to byte
  // 8078, as always: the entry at byte 8040 is in the menu.
  std::string later = std::string(98, '=') + "\r\nTABLE OF CONTENTS\r\n1 .... Alpha\r\n";
  // Fills up to byte 8040 exactly, the two bytes of CR LF included, so that "Last" begins there
  // and ends at 8053. "Beyond" begins at 8155, after the 8078 where reading stops, and must not be
  // in the menu.
  later += std::string(8040 - later.size() - 2, '-') + "\r\n";
  later += "2 .... Last\r\n" + std::string(100, '-') + "\r\n3 .... Beyond\r\n" + body;
  // The menu's rows 4 on, over the first page of the manual.
  const Rows all_three{
      "zzzzzzz║ Find Any String:                                               ║zzzzzzz",
      "zzzzzzz║ Alpha                                                          ║zzzzzzz",
      "zzzzzzz║ Beta                                                           ║zzzzzzz",
      "zzzzzzz║ Gamma                                                          ║       ",
      "       ║                                                                ║       ",
  };
  struct Case {
    const char* what;
    std::string manual;
    Rows menu;
  } cases[] = {
      {"contents at byte 0", "TABLE OF CONTENTS\r\n" + entries + body, all_three},
      {"contents at byte 60", std::string(58, '=') + "\r\nTable of contents\r\n" + entries + body,
       all_three},
      {"contents at byte 100",
       later,
       {
           "1 .... ║ Find Any String:                                               ║       ",
           "-------║ Alpha                                                          ║-------",
           "-------║ Last                                                           ║-------",
           "-------║                                                                ║-------",
       }},
  };
  open_note("a note");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without a fresh call the menu built from the previous manual would be offered again.
    call = HelpCall{};
    manual(c.manual);
    view({key::kF5, key::kEscape});
    // The expected rows start at row 4, so n of them end at row 3 + n.
    EXPECT_EQ(text_rows(witness.at_key.back(), 4, 3 + static_cast<int>(c.menu.size())), c.menu);
  }
}

// An empty note with nothing typed gets Esc, which ends the editor. In the other cases the editor
// must stay open or the user's text would be lost, and Left and Right leave the cursor where it
// was.
TEST_F(ManualViewerTest, ClosingEndsTheEditorOnlyForAnEmptyNoteWithNothingTyped) {
  struct Case {
    const char* what;
    std::string note;
    bool typed;
    std::vector<int> queued;
  } cases[] = {
      {"empty note, nothing typed", "", false, {key::kEscape}},
      {"empty note, text typed", "", true, {key::kLeft, key::kRight}},
      {"a note", "kept", false, {key::kLeft, key::kRight}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The tables are closed before their directory goes, and the table is then made anew, so the
    // note of this case is its first record.
    platform.tables.close_all();
    std::filesystem::remove_all(drive / "VARN");
    open_note(c.note);
    manual("text");
    // Stands for text in the editor that is not saved yet: the record is still empty, and this
    // flag alone keeps the editor open.
    call.note_typed = c.typed;
    EXPECT_EQ(view({key::kEscape}), c.queued);
  }
}

TEST_F(ManualViewerTest, NoManualGivesTheScreenBackAtOnce) {
  open_note("a note");
  const auto t0 = clock.now();
  platform.screen.say(5, 5, "KEEP");
  // No key is queued, so the viewer must return without asking for one.
  EXPECT_THAT(view({}), ElementsAre(key::kLeft, key::kRight));
  EXPECT_EQ(clock.now(), t0);
  EXPECT_EQ(text(platform.screen, 5), pad("     KEEP", 80));
}

TEST_F(ManualViewerTest, ControlBytesOfTheManualAreShownAsGlyphs) {
  open_note("a note");
  // The explicit length carries the text past the two zero bytes, where a plain literal would end;
  // they are shown as blanks.
  manual(std::string("\x1B[2J\0\0abc\x1B]0;title\x07", 18));
  view({key::kEscape});
  EXPECT_EQ(text(at_key(0), 1), "←[2J  abc←]0;title" + std::string(62, ' '));
  // The terminal got glyphs, not sequences.
  EXPECT_EQ(term.frame().at(1, 0).glyph, 0x1B);
}

TEST_F(ManualViewerTest, F1AtTheEmptyNoteNoticeOpensTheManualAndClosingItEndsTheHelp) {
  make_help_table();
  manual(manual_with_chapters());
  // F1 is read at the notice and Esc by the manual. The Esc that the viewer then queues ends the
  // editor, so the test types no third key.
  type({key::kF1, key::kEscape});
  help("VARNPAS");
  EXPECT_EQ(text(at_key(1), 0), kKeyBar);
  EXPECT_EQ(term.pending(), 0u);
  const std::vector<HelpRecord> r = records();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].lastdate, "        ") << "ended without saving";
}

TEST_F(ManualViewerTest, TextTypedIntoAnEmptyNoteComesBackAfterTheManual) {
  make_help_table();
  manual(manual_with_chapters());
  session.signed_in_user = "MASTER";
  type({"x", "my note", key::kF1, key::kEscape, key::kCtrlW});
  help("VARNPAS");
  // The last key read is Ctrl-W, so this is the editor just before saving: one border cell, 7
  // letters, 71 blanks and the other border make 80.
  EXPECT_EQ(text(at_key(witness.at_key.size() - 1), 2), "│my note" + std::string(71, ' ') + "│");
  const std::vector<HelpRecord> r = records();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].note, "my note");
  EXPECT_EQ(r[0].lastuser, pad("MASTER", 30));
}

TEST(ChapterList, TitlesFromTheTableOfContents) {
  const std::string contents =
      "intro text\r\nTABLE OF CONTENTS\r\n"
      "1 ........ Alpha  \r\n"
      "2 ...... Beta\r\n"
      "3 ....Gamma\r\n"  // no blank after the dots: no marker
      "4 ..... Delta\r\n";
  // The find entry is put first whatever the text holds. The blanks after Alpha are trimmed, and
  // the text before the contents heading adds nothing.
  EXPECT_THAT(offered_chapters(chapter_list(contents)),
              ElementsAre("Find Any String: ", "Alpha", "Beta", "Delta"));
}

TEST(ChapterList, AnEmptyTitleEndsTheMenuBeforeIt) {
  const auto list = chapter_list("Table of Contents\r\n1 .... Alpha\r\n2 .... \r\n3 .... Gamma\r\n");
  EXPECT_THAT(offered_chapters(list), ElementsAre("Find Any String: ", "Alpha"));
  // The list itself keeps the empty title at index 2 and goes on after it; offered_chapters is
  // what stops there.
  EXPECT_EQ(list[3], "Gamma");
}

TEST(ChapterList, AtMost159TitlesAndTheQebComputerEntryIsTheLast) {
  std::string many = "TABLE OF CONTENTS\r\n";
  for (int i = 1; i <= 200; ++i) many += "x .... T" + std::to_string(i) + "\r\n";
  const auto list = offered_chapters(chapter_list(many));
  // The find entry and 159 titles; the other 41 entries are dropped.
  ASSERT_EQ(list.size(), 160u);
  EXPECT_EQ(list.back(), "T159");

  const auto stopped = offered_chapters(chapter_list(
      "TABLE OF CONTENTS\r\n1 .... One\r\n2 .... QEB Computer Services\r\n3 .... Three\r\n"));
  // The entry that stops the list is still offered itself, but "Three" after it is not.
  EXPECT_THAT(stopped, ElementsAre("Find Any String: ", "One", "QEB Computer Services"));
}

TEST(ChapterList, WithoutTableOfContentsTheWholeTextIsRead) {
  EXPECT_THAT(offered_chapters(chapter_list("no contents here\r\nA .... Only\r\n")),
              ElementsAre("Find Any String: ", "Only"));
  // With no marker in the text the one title starts at its fifth byte.
  EXPECT_THAT(offered_chapters(chapter_list("plain text without markers")),
              ElementsAre("Find Any String: ", "n text without markers"));
}

}  // namespace
}  // namespace varn::testing

namespace varn::testing {
namespace {

// The manual shipped with the program keeps the viewer's conventions: its
// chapter menu offers every chapter, and each title stands after the
// chapter marker at its heading.
TEST(ShippedManual, ChapterMenuFindsEveryChapterHeading) {
  const std::string manual = read_bytes(std::string(VARN_SOURCE_DIR) + "/demo/VARNPAS.DOC");
  ASSERT_GT(manual.size(), 8000u);
  const size_t toc = manual.find("TABLE OF CONTENTS");
  ASSERT_NE(toc, std::string::npos);
  // The viewer reads the contents from 78 bytes into the window it found
  // them in: from the start of the file, that is byte 78.
  ASSERT_GE(toc, 78u);
  const std::vector<std::string> titles = offered_chapters(chapter_list(manual.substr(78, 8000)));
  // The find entry and eleven chapters. A chapter added to or taken from the manual changes this
  // number.
  ASSERT_EQ(titles.size(), 12u);
  // Starts at 1 because entry 0 is the find entry, which has no heading.
  for (size_t i = 1; i < titles.size(); ++i) {
    SCOPED_TRACE(titles[i]);
    // The heading must be a line of its own, with one blank after the marker and nothing after the
    // title, not even a blank.
    EXPECT_NE(manual.find("\r\n\xFE " + titles[i] + "\r\n"), std::string::npos);
  }
  EXPECT_EQ(manual.find('\t'), std::string::npos);
  for (size_t i = 0; i < manual.size(); ++i) {
    if (manual[i] == '\n') {
      // Stops at the first line that ends otherwise instead of reporting each one.
      ASSERT_EQ(manual[i - 1], '\r') << "line ends CR LF at " << i;
    }
  }
}

}  // namespace
}  // namespace varn::testing

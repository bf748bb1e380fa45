/*
 * Holds fixed pages of key help and paints one of them. key_summary_for picks a table by the wait
 * state's routine name, and show_key_summary writes it in table order, then the prompt. The tables
 * name colour variables rather than colours, so the theme given at drawing time decides how they
 * look. Clearing the screen, waiting for the key and putting the screen back are left to the
 * caller.
 */
#include "help/key_summaries.h"

#include "platform/screen/screen.h"
#include "session/theme.h"

namespace varn {

namespace {

using C = ColourVariables;

// The order matters, as a later line is written over an earlier one: row 18 is written whole in
// YELLOW, then its first three characters again in WHITE. Swapped, the whole line would cover the
// highlight.
const std::vector<SummaryLine> kBrowse = {
    {3, 3, &C::CYAN, "- Special keys for 'moving around' the BROWSE screen are:"},
    {5, 5, &C::YELLOW, "Left Arrow Key      - Move to next field to your left"},
    {6, 5, &C::YELLOW, "Right Arrow Key     - Move to next field to your right"},
    {7, 5, &C::YELLOW, "Ctrl Home           - Go to the leftmost field"},
    {8, 5, &C::YELLOW, "Ctrl End            - Go to the rightmost field (on the end of the record)"},
    {9, 5, &C::YELLOW, "Up Arrow            - Move highlight to the previous record"},
    {10, 5, &C::YELLOW, "Down Arrow          - Move highlight to the next record"},
    {11, 5, &C::YELLOW, "PgUp                - Page up a full screen of records"},
    {12, 5, &C::YELLOW, "PgDn                - Page down a full screen of records"},
    {13, 5, &C::YELLOW, "Ctrl PgUp           - Go to the beginning of the file"},
    {14, 5, &C::YELLOW, "Ctrl PgDn           - Go to the end or last record of the file"},
    {15, 5, &C::YELLOW, "Ctrl N              - Add a record (where applicable)"},
    {16, 5, &C::YELLOW, "Ctrl U              - Delete a record (where applicable)"},
    {17, 5, &C::YELLOW, "F5,F6,F7            - To seek/find a record based upon the active index"},
    {18, 5, &C::YELLOW, "Esc                 - Exit the current operation"},
    {18, 5, &C::WHITE, "Esc"},
    {20, 5, &C::MAGENTA, "Remember that there are many more fields to the right of the screen."},
    {21, 5, &C::MAGENTA, "Press the right arrow key to view them..."},
};

// Esc, F2 and Ctrl W are written over the start of rows 16, 17 and 15. If one of those rows moves,
// its highlight must move with it.
const std::vector<SummaryLine> kEditor = {
    {3, 3, &C::YELLOW, "- Special keys for 'moving around' the EDITOR screen are:"},
    {5, 5, &C::YELLOW, "Left Arrow Key      - Move to your left"},
    {6, 5, &C::YELLOW, "Right Arrow Key     - Move to your right"},
    {7, 5, &C::YELLOW, "Ctrl Home           - Go to the top, leftmost corner of window"},
    {8, 5, &C::YELLOW, "Ctrl End            - Go to the bottom, rightmost corner of window"},
    {9, 5, &C::YELLOW, "Up Arrow            - Move up one line"},
    {10, 5, &C::YELLOW, "Down Arrow          - Move down one line"},
    {11, 5, &C::YELLOW, "PgUp                - Page up a full screen"},
    {12, 5, &C::YELLOW, "PgDn                - Page down a full screen"},
    {13, 5, &C::YELLOW, "Ctrl PgUp           - Go to the beginning of the file"},
    {14, 5, &C::YELLOW, "Ctrl PgDn           - Go to the end of the file"},
    {15, 5, &C::YELLOW, "Ctrl W              - SAVE Changes and Exit"},
    {16, 5, &C::YELLOW, "Esc                 - ABORT Changes and Exit"},
    {17, 5, &C::YELLOW, "F2                  - Import another text file into your document"},
    {16, 5, &C::WHITE, "Esc"},
    {17, 5, &C::WHITE, "F2"},
    {19, 5, &C::MAGENTA, "The margin may exceed the boundaries on the right side of the screen, but"},
    {20, 5, &C::MAGENTA, "the text is easily accessed using the special keys above..."},
    {15, 5, &C::WBLINK, "Ctrl W"},
};

// The column of "Enter" is counted: the sentence starts at column 5 and has 48 characters before
// the word, and 5 + 48 = 53. New wording needs a new column.
const std::vector<SummaryLine> kOptionBox = {
    {6, 3, &C::YELLOW, "- Special keys for 'moving around' the Option Box are:"},
    {8, 5, &C::YELLOW, "Up Arrow            - Move up one option"},
    {9, 5, &C::YELLOW, "Down Arrow          - Move down one option"},
    {10, 5, &C::YELLOW, "PgUp                - Page up multiple records"},
    {11, 5, &C::YELLOW, "PgDn                - Page down multiple records"},
    {12, 5, &C::YELLOW, "Esc                 - ABORT and Exit"},
    {15, 5, &C::MAGENTA, "After highlighting the option you desire, press Enter..."},
    {15, 53, &C::WHITE, "Enter"},
};

// Lasts as long as the program, because key_summary_for hands out a reference to it.
const std::vector<SummaryLine> kNone;

}  // namespace

const std::vector<SummaryLine>& key_summary_for(std::string_view routine) {
  // The match may stand anywhere in the routine name, but only in capitals.
  if (routine.find("DBEDIT") != std::string_view::npos) return kBrowse;
  if (routine.find("MEMOEDIT") != std::string_view::npos) return kEditor;
  if (routine.find("ACHOICE") != std::string_view::npos) return kOptionBox;
  return kNone;
}

void show_key_summary(Screen& s, const Theme& theme, const std::vector<SummaryLine>& summary) {
  for (const SummaryLine& line : summary) {
    theme.colour(theme.colours.*line.colour);
    s.say(line.row, line.col, line.text);
  }
  // Written for an empty summary too, so a caller that wants no prompt must test for empty first.
  theme.colour(theme.colours.RBLINK);
  s.say(24, 0, "   Press any key to continue...   ");
  theme.colour(theme.colours.WHITE);
}

}  // namespace varn

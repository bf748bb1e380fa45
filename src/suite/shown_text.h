// How bytes from the suite's files reach a tool's report: never raw.
//
// - Table text (a user name, a key expression, a colour, a DOS name from
//   VARN.DAT) is code page 437: each byte is shown as the program shows it,
//   through the one glyph table (cp437_to_unicode), and a control byte
//   (0x00-0x1F, 0x7F) as \xNN, so an ESC in a user's name cannot drive the
//   administrator's terminal.
// - Host text (paths, the system's messages, the report's own words) is
//   taken as UTF-8: valid sequences stay, control characters (C0, DEL, C1)
//   and bytes that are no UTF-8 are shown as \xNN.
// The text report is printable_text of each line, so it is valid UTF-8
// whatever the files hold; JSON strings are json_string of the same text.
#pragma once

#include <string>
#include <string_view>

namespace varn {

// Code page 437 bytes as UTF-8 text, control bytes as \xNN.
std::string table_text(std::string_view cp437);
// UTF-8 kept, control characters and non-UTF-8 bytes as \xNN.
std::string printable_text(std::string_view bytes);
// A JSON string literal (quotes included) of text taken as UTF-8: valid
// sequences as they are, control characters as \u00XX, and bytes that are
// no UTF-8 as the text \xNN, so the document is valid UTF-8 JSON.
std::string json_string(std::string_view bytes);

}  // namespace varn

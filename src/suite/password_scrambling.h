// The scrambled form in which passwords are stored in a password table's
// PASSWORD field. The suite's modules read it, so it must be reproduced
// exactly: after blanks (code 32) are trimmed from both ends, the character
// at position i (from 1) is shifted down by i (IN_CRYPT) or up by i
// (DE_CRYPT), modulo 256. "abc" is stored as three grave accents (code 96).
//
// Because both trim first, a scrambled form that begins or ends with a blank
// loses it when read back: a password whose first character is "!" or whose
// last character has the code 32 + its length can never be matched.
#pragma once

#include <string>
#include <string_view>

namespace varn {

// IN_CRYPT, DE_CRYPT: the stored form of a password, and the password of a
// stored form.
std::string scramble_password(std::string_view text);
std::string unscramble_password(std::string_view text);

// Returns true iff the password, once stored, would read back as itself:
// its scrambled form neither begins nor ends with a blank. A blank password
// counts as matchable here (it is refused for being blank, not for this).
bool password_can_match(std::string_view password);

}  // namespace varn

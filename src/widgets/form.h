// Form: input fields read as one form (@ ... GET ... READ).
//
// Fields are edited in order. Left/Right, Home/End, Backspace, Del, Ins
// (insert/overwrite), Ctrl Y (clear to end), Enter and Down (next field), Up
// (previous), PgUp, PgDn and Ctrl W (end the form), Esc (abandon). Typing
// past the end of a field moves to the next; past the end of the last field
// ends the form. A field's check runs whenever it is left (except by Esc)
// and keeps the cursor in it while it fails. The field being edited shows in
// the enhanced colour, the others in the unselected colour.
// Pictures: "@S<n>" (a window of n columns over a longer value, scrolling
// sideways), "!" characters or "@!" (letters typed become capitals).
// A masked field shows its mask character for each typed character.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/errors/runtime_error.h"
#include "platform/keyboard/keyboard.h"
#include "platform/screen/screen.h"

namespace varn {

struct FormField {
  int row = 0, col = 0;
  std::string* value = nullptr;  // edited in place; its length is the field's width
  std::string picture;
  std::function<bool(const std::string&)> check;  // empty: always passes
  bool masked = false;
  char mask = '*';
  std::string variable;  // the variable read, upper case, for the hot-key service
};

// Shows a field as a form shows fields that are not being edited.
void show_field(Screen& screen, const FormField& field);

// Reads the fields as one form. routine: the program routine that reads it,
// told to the hot-key service. status_indicators: whether Ins shows its indicator
// on the top row (SET SCOREBOARD). Returns the last key (key::kEscape when
// abandoned).
int read_form(Screen& screen, Keyboard& keyboard, std::vector<FormField>& fields,
              const std::string& routine, bool status_indicators, Where where = Where::current());

}  // namespace varn

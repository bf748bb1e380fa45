// What list prints: the users of a module's table, never a password.
//
// Text, a heading and one line per record; names and texts as every tool of
// the suite reports them (suite/shown_text.h: code page 437 through the glyph
// table, a control byte as \xNN, so no byte of the table ever drives the
// terminal):
//   RECORD  MARKED  NAME  PROGRAM  EXCLUDE  DATE  LASTDATE  LASTTIME  COMMENT
// JSON, one document of valid UTF-8, its strings as the checker's (the same
// text):
//   {"module":"E_VARNPOS","directory":"\\VARNPOS\\","table":"\\VARNPOS\\VARNPAS.CFG",
//    "path":"/srv/varn/VARNPOS/VARNPAS.CFG","users":[{"record":1,"name":"MASTER",
//    "program":"VARNPOS","exclude":"","comment":"INITIAL STARTUP","date":"2024-05-06",
//    "last_date":"2024-05-06","last_time":"10:00:00","marked":false}, ...]}
// (dates ISO 8601, null where blank or no date).
#pragma once

#include <cstdio>
#include <vector>

#include "user_tool/module_location.h"
#include "user_tool/user_table.h"

namespace varn::user_tool {

void print_users_text(const std::vector<UserRecord>& users, FILE* out);
void print_users_json(const ModuleLocation& module, const std::vector<UserRecord>& users,
                      FILE* out);

}  // namespace varn::user_tool

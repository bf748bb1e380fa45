// The password of passwd and add, read from standard input and never from
// the command line (where every user of the machine could read it): one
// line; on a terminal it is asked for twice, without echo, and the two must
// agree. The password is never printed, and the buffers that held it are
// cleared.
#pragma once

#include <cstdio>
#include <string>

#include "platform/errors/result.h"

namespace varn::user_tool {

// The line read, without its line end (UTF-8, as typed). invalid when there
// is no line at all, when the two typed on a terminal differ, or when the
// input cannot be read. prompts: where a terminal's prompts go.
Result<std::string> read_password(int fd, FILE* prompts);

// Overwrites a text that held a password before it is released.
void forget(std::string& secret);

}  // namespace varn::user_tool

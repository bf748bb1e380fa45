// varnpas-user: lists, adds and changes the users of a VARN module's
// password table from the command line.
#include <unistd.h>
#include <cstdio>

#include "user_tool/run_user_tool.h"

extern char** environ;

int main(int argc, char** argv) {
  return varn::user_tool::run_user_tool(argc, argv, environ, STDIN_FILENO, stdout, stderr);
}

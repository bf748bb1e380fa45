// varnpas-check: checks, and repairs, the files of a VARN suite.
#include <cstdio>

#include "check/run_check.h"

extern char** environ;

int main(int argc, char** argv) { return varn::check::run_check(argc, argv, environ, stdout, stderr); }

// varnpas: the password administrator of the VARN suite.
#include "main_menu/varnpas_main.h"

int main(int argc, char** argv) { return varn::run_varnpas(argc, argv); }

// quorvix-dj: the program. See README.md for the command line and the scenario commands.

#include "app/ProgramMain.h"

int main(int argc, char** argv) { return ProgramMain(argc, argv, nullptr); }

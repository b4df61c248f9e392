// The POSIX entry point: the arguments arrive as the bytes the shell gave, UTF-8 in every
// locale the program supports.
#include "cli/cli_main.h"

int main(int argc, char** argv) { return sumbra::cli::CliMain(argc, argv); }

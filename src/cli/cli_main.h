// The whole of sumbra-cli behind the host's entry point, which only hands it the arguments.
#pragma once

namespace sumbra::cli {

// argv holds the arguments as UTF-8 texts, the program's name first; returns the exit code.
int CliMain(int argc, char** argv);

}  // namespace sumbra::cli

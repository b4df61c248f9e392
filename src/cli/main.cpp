// sumbra-cli: the headless front end. Script files, script lines and folder listings on the
// same core as the desktop window; the result table goes to stdout, the rest to stderr.
#include "cli/cli_options.h"
#include "cli/commands.h"

int main(int argc, char** argv) {
  sumbra::cli::CliOptions options;
  if (auto code = sumbra::cli::ParseOptions(argc, argv, options)) return *code;
  return sumbra::cli::RunCli(options);
}

// The three commands of sumbra-cli over one session of the core.
#pragma once

#include "cli/cli_options.h"

namespace sumbra::cli {

// Sets up the drives, the settings and the session, then runs the command; an ExitCode.
int RunCli(const CliOptions& options);

}  // namespace sumbra::cli

// The command line of sumbra-cli, parsed with CLI11.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/result_stream.h"
#include "state/host.h"

namespace sumbra::cli {

// 0: every selected entry reached its place; 1: it stopped (a failed check, a stopped pass, a
// cancel); 2: bad usage or unreadable input; 3: it ran to its end but left entries out, each
// named on stderr.
enum ExitCode : int { kExitDone = 0, kExitStopped = 1, kExitUsage = 2, kExitLeftOut = 3 };

enum class Command { Run, Exec, List, Runs, Undo };

// The arguments as given (UTF-8); turning them into CP932 and DOS paths is the caller's.
struct CliOptions {
  Command command = Command::Run;
  std::optional<bool> virtual_mode;  // --real / --virtual (-n, --dry-run); else the settings file
  std::optional<bool> keep_old;      // --keep / --no-keep; else the settings file
  std::optional<int> jobs;           // run, exec: --jobs N; else the settings file
  bool quiet = false;                // --quiet: no status lines, no progress line
  std::string ini_file;              // empty: the defaults
  std::vector<std::string> drives;   // L=DIR, in order
  ReadOnlyAnswer answer = ReadOnlyAnswer::Cancel;
  OutputFormat format = OutputFormat::Text;
  std::optional<int> sort_order;   // list: 0 name, 1 date, 2 size; else the settings file
  std::string mask = "*.*";        // list
  std::optional<int> attr_mask;    // list; else the settings file
  std::string script_file;         // run
  std::vector<std::string> lines;  // exec
  std::string folder;              // list
  std::string run;                 // undo; empty: the last run
};

// Parses argv. On --help the help text (on --version the version) is printed and kExitDone
// returned; on a usage error the message is printed and kExitUsage returned; nothing is returned on
// success.
std::optional<int> ParseOptions(int argc, char** argv, CliOptions& out);

}  // namespace sumbra::cli

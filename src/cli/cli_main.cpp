// sumbra-cli: the headless front end. Script files, script lines and folder listings on the
// same core as the desktop window; the result table goes to stdout, the rest to stderr.
#include "cli/cli_main.h"

#include <unistd.h>

#include <cstring>
#include <exception>
#include <new>

#include "cli/cli_options.h"
#include "cli/commands.h"

namespace sumbra::cli {

namespace {

// Written without building a string: after a failed allocation there may be no memory for
// one.
void WriteRaw(const char* text) {
  std::size_t left = std::strlen(text);
  while (left > 0) {
    ssize_t wrote = ::write(STDERR_FILENO, text, left);
    if (wrote <= 0) return;
    text += wrote;
    left -= static_cast<std::size_t>(wrote);
  }
}

}  // namespace

int CliMain(int argc, char** argv) {
  // Whatever goes wrong inside ends as a message and the exit code of unusable input, never
  // as an abort that a cron job would only see as a signal.
  try {
    CliOptions options;
    if (auto code = ParseOptions(argc, argv, options)) return *code;
    return RunCli(options);
  } catch (const std::bad_alloc&) {
    WriteRaw("sumbra-cli: メモリが足りないので中止しました\n");
  } catch (const std::exception& e) {
    WriteRaw("sumbra-cli: 内部エラーで中止しました: ");
    WriteRaw(e.what());
    WriteRaw("\n");
  } catch (...) {
    WriteRaw("sumbra-cli: 内部エラーで中止しました\n");
  }
  return kExitUsage;
}

}  // namespace sumbra::cli

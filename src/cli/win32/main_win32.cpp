// The Windows entry point. main() would get the arguments in the ANSI code page, where a
// Japanese script line or folder name has already become '?'; the wide arguments are whole,
// and are turned into UTF-8 once, here, split exactly as main() would have split them.
#include <string>
#include <vector>

#include "cli/cli_main.h"
#include "cli/cli_options.h"
#include "cli/terminal.h"
#include "platform/win32/windows_api.h"

int wmain(int argc, wchar_t** wide_argv) {
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) {
    auto utf8 = sumbra::platform::win32::WideToUtf8(wide_argv[i]);
    if (!utf8) {
      // Only a lone surrogate, which no file name or script text can hold, fails here.
      sumbra::cli::ErrorLine("sumbra-cli: argument " + std::to_string(i) +
                             " is no valid Unicode text");
      return sumbra::cli::kExitUsage;
    }
    args.push_back(std::move(*utf8));
  }
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  return sumbra::cli::CliMain(argc, argv.data());
}

/*
 * Loads a whole script file and splits it into lines, or turns the cause of failure into one
 * message that begins with the path. The caller's lines change only on success and error only on
 * failure.
 */
#include "cli/script_file.h"

#include <cstring>

#include "cli/display_text.h"
#include "platform/regular_file.h"
#include "script/script_text.h"

namespace sumbra::cli {

bool ReadScriptFile(const std::string& host_path, std::vector<std::string>& lines,
                    std::string& error) {
  using platform::FileReadStatus;
  platform::FileRead file = platform::ReadRegularFile(host_path, kMaxScriptFileBytes);
  const std::string prefix = "cannot read " + ArgumentText(host_path) + ": ";
  switch (file.status) {
    case FileReadStatus::kRead:
      lines = SplitScriptLines(file.data);
      return true;
    case FileReadStatus::kFolder:
      error = prefix + "it is a folder";
      return false;
    case FileReadStatus::kNotRegular:
      error = prefix + "it is no regular file (a FIFO, socket or device)";
      return false;
    case FileReadStatus::kTooLarge:
      // The shift turns bytes into whole MiB, rounding down: 3145728 would be shown as 3.
      error = prefix + "it is larger than " + std::to_string(kMaxScriptFileBytes >> 20) +
              " MiB, too large for a script file";
      return false;
    case FileReadStatus::kMissing:
    case FileReadStatus::kCannotOpen:
    case FileReadStatus::kReadFailed:
      // These three have no wording of their own; they leave the switch to share the system's text
      // for file.error.
      break;
  }
  error = prefix + std::strerror(file.error);
  return false;
}

}  // namespace sumbra::cli

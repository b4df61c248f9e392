#include "cli/script_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "script/script_text.h"

namespace sumbra::cli {

bool ReadScriptFile(const std::string& host_path, std::vector<std::string>& lines,
                    std::string& error) {
  std::error_code ec;
  if (std::filesystem::is_directory(host_path, ec)) {
    error = "cannot read " + host_path + ": it is a folder";
    return false;
  }
  errno = 0;
  std::ifstream in(host_path, std::ios::binary);
  if (!in) {
    error = "cannot read " + host_path + ": " +
            (errno != 0 ? std::strerror(errno) : "cannot be opened");
    return false;
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = "cannot read " + host_path + ": read error";
    return false;
  }
  lines = SplitScriptLines(text);
  return true;
}

}  // namespace sumbra::cli

#include "cli/script_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace sumbra::cli {

std::vector<std::string> SplitScriptLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    std::size_t line_end = end;
    if (line_end > start && text[line_end - 1] == '\r') --line_end;
    lines.emplace_back(text.substr(start, line_end - start));
    start = end + 1;
  }
  return lines;
}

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

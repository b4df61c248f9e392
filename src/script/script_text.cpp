/*
 * Cuts script text into copied lines in one forward scan over its bytes.
 */
#include "script/script_text.h"

namespace sumbra {

std::vector<std::string> SplitScriptLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Shift-JIS trail bytes start at 0x40, so none can match CR or LF.
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    // Without this skip, "A\r\nB" would give an empty line between A and B.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

}  // namespace sumbra

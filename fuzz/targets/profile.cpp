// The settings file's writer and reader on a real file. The input is a section name, a key
// name and a value, one per line, then the file as it was before the write.
//
// A write either fails and leaves every byte of the file as it was, or succeeds, and then
// the value reads back exactly as written, an integer written after it reads back as that
// integer, every other key of the section keeps its value, and the file keeps its other
// lines: at most one old line is gone (the key's), at most three are new (a blank line, a
// section and a key).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/profile.h"
#include "support/fuzz_check.h"
#include "support/temp_drives.h"

namespace {

using sumbra::fuzz::Check;
using sumbra::testing::TempDrives;

const std::string& ProfilePath() {
  static TempDrives drives;
  static const std::string path = (drives.Root() / "Sumbra.ini").string();
  return path;
}

// Cuts the next line off the input; the rest when there is no line break left.
std::string_view TakeLine(std::string_view& input) {
  std::size_t end = input.find('\n');
  std::string_view line = input.substr(0, end);
  input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
  return line;
}

// The texts of the lines as the file's reader sees them: ended by CR LF, LF or a lone CR.
std::vector<std::string> LinesOf(const std::string& data) {
  std::vector<std::string> lines;
  std::string current;
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (data[i] == '\r' || data[i] == '\n') {
      lines.push_back(current);
      current.clear();
      if (data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n') ++i;
    } else {
      current += data[i];
    }
  }
  if (!current.empty()) lines.push_back(current);
  return lines;
}

std::size_t CommonLines(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::vector<std::size_t> row(b.size() + 1, 0), previous(b.size() + 1, 0);
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      row[j] = a[i - 1] == b[j - 1] ? previous[j - 1] + 1 : std::max(previous[j], row[j - 1]);
    }
    std::swap(row, previous);
  }
  return previous[b.size()];
}

bool SameName(std::string_view a, std::string_view b) {
  auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return fold(x) == fold(y); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Every line of the old file is compared with every line of the new one: keep it quick.
  if (size > 4096) return 0;
  std::string_view input = sumbra::fuzz::TextOf(data, size);
  const std::string section(TakeLine(input));
  const std::string key(TakeLine(input));
  const std::string value(TakeLine(input));
  const std::string before(input);
  const std::string detail = "[" + section + "] " + key + "=" + value;

  const std::string& path = ProfilePath();
  TempDrives::Write(path, before);
  sumbra::platform::ProfileFile profile(path);
  // The other keys of the section as they read before the write (a name given twice reads
  // as its first line).
  std::vector<std::pair<std::string, std::string>> others_before;
  for (const auto& [other, unused] : profile.ReadSection(section)) {
    if (!SameName(other, key)) {
      others_before.emplace_back(other, profile.ReadString(section, other, ""));
    }
  }

  if (!profile.WriteString(section, key, value)) {
    Check(TempDrives::Read(path) == before, "a failed write leaves the file as it was", detail);
    return 0;
  }
  const std::string after = TempDrives::Read(path);
  Check(profile.ReadString(section, key, "\x01 default") == value,
        "a written value reads back as written", detail);

  for (const auto& [other, old_value] : others_before) {
    Check(profile.ReadString(section, other, "\x01 default") == old_value,
          "every other key of the section keeps its value", detail + " / " + other);
  }

  std::vector<std::string> old_lines = LinesOf(before), new_lines = LinesOf(after);
  std::size_t common = CommonLines(old_lines, new_lines);
  Check(common + 1 >= old_lines.size(), "a write drops at most the key's old line", detail);
  Check(new_lines.size() - common <= 3, "a write adds at most three lines", detail);

  const int number = static_cast<int>(size * 2654435761u);
  if (profile.WriteInteger(section, key, number)) {
    Check(profile.ReadInteger(section, key, number ^ 1) == number,
          "a written integer reads back as written", detail);
  }
  return 0;
}

#include "platform/profile.h"

#include <SimpleIni.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>

#include "platform/host_file.h"
#include "platform/regular_file.h"
#include "platform/sjis.h"

namespace sumbra::platform {
namespace {

// A profile string is read into a buffer of 1024 bytes, the last one for the terminator.
constexpr std::size_t kMaxStringBytes = 1023;

// The whole file, or nothing when it cannot be read. missing tells a file that does not
// exist (read as empty) from one that exists but cannot be read (which must never be
// overwritten by a write that would then drop everything else in it). A FIFO, a device or
// a file beyond the limit cannot be read: the settings are never waited for or taken from
// an endless stream.
std::optional<std::string> ReadWholeFile(const std::string& path, bool& missing) {
  FileRead file = ReadRegularFile(path, kMaxProfileFileBytes);
  missing = file.status == FileReadStatus::kMissing;
  if (file.status != FileReadStatus::kRead) return std::nullopt;
  return std::move(file.data);
}

// --- The lines of the file, as the reader and the writer both see them. ---
//
// SimpleIni's own writer rebuilds the whole file (it drops a comment at the end of the file
// and lines that are not key=value, and rewrites blank lines and line ends), so a write
// edits the lines itself, by the same lexical rules SimpleIni applies: a comment starts
// with ';' or '#', a section line with '[' and ends at the first ']', a key line has a
// non-empty name before its first '='. Names compare without regard to the case of A-Z, as
// SimpleIni compares them.

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

struct Line {
  std::string text;  // without its line end
  std::string end;   // "\r\n", "\n" or empty for a last line without one
};

enum class LineKind { kOther, kSection, kKey };

struct Classified {
  LineKind kind = LineKind::kOther;
  std::string_view name;  // the section or key name, trimmed
};

Classified Classify(std::string_view text, bool first_line) {
  if (first_line && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::string_view body = Trim(text);
  if (body.empty() || body.front() == ';' || body.front() == '#') return {};
  if (body.front() == '[') {
    std::size_t close = body.find(']');
    if (close == std::string_view::npos) return {};
    return {LineKind::kSection, Trim(body.substr(1, close - 1))};
  }
  std::size_t equals = body.find('=');
  if (equals == std::string_view::npos) return {};
  std::string_view name = Trim(body.substr(0, equals));
  if (name.empty()) return {};
  return {LineKind::kKey, name};
}

// A line ends at "\r\n", "\n" or a lone "\r", as the reader sees it.
std::vector<Line> SplitLines(const std::string& data) {
  std::vector<Line> lines;
  std::size_t start = 0;
  while (start < data.size()) {
    std::size_t end = data.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back({data.substr(start), ""});
      break;
    }
    std::size_t length = data.compare(end, 2, "\r\n") == 0 ? 2 : 1;
    lines.push_back({data.substr(start, end - start), data.substr(end, length)});
    start = end + length;
  }
  return lines;
}

// A control byte other than tab has no place in a settings line. SimpleIni would end the
// whole file at a NUL, so a value such as "/x/data<NUL>/sub" would quietly read as
// "/x/data", a different folder. None of these bytes is ever part of a double-byte
// character (trail bytes start at 0x40), so they are found byte by byte.
bool HasControlByte(std::string_view text) {
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && byte != '\t') || byte == 0x7F) return true;
  }
  return false;
}

// A section that no one asks for. A refused section line is replaced by it, so the keys
// below stay out of the section above, whose keys they never were.
constexpr char kRefusedSectionLine[] = "[\x01]";

// The file's text as the parser is given it: every refused line blanked (or, for a section
// line, replaced by the unread section), each line keeping its place and its line end, and
// the refused lines listed.
std::string WithoutRefusedLines(const std::string& data, std::vector<RefusedProfileLine>* refused) {
  std::vector<Line> lines = SplitLines(data);
  std::string out;
  out.reserve(data.size());
  std::string section;
  bool section_known = true;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    Line& line = lines[i];
    const Classified c = Classify(line.text, i == 0);
    const bool bad = HasControlByte(line.text);
    if (c.kind == LineKind::kSection) {
      section_known = !bad;
      section = bad ? std::string() : std::string(c.name);
    }
    if (bad) {
      if (refused) {
        RefusedProfileLine entry;
        entry.number = static_cast<int>(i + 1);
        if (c.kind == LineKind::kKey && section_known) {
          entry.section = section;
          if (!HasControlByte(c.name)) entry.key = std::string(c.name);
        }
        refused->push_back(std::move(entry));
      }
      line.text = c.kind == LineKind::kSection ? kRefusedSectionLine : "";
    }
    out += line.text + line.end;
  }
  return out;
}

// The file parsed for reading. Values stay the file's own bytes (CP932): SimpleIni's char
// interface converts nothing when the store is not UTF-8, so a trail byte 0x5C or '[' is
// just a byte. Duplicate keys are kept so that the first one in the file wins, as it does
// for the Windows profile functions.
class ParsedProfile {
 public:
  // The file's text, or nothing for a file that is missing or cannot be read.
  explicit ParsedProfile(const std::optional<std::string>& data) : ini_(false, true, false) {
    ini_.SetUnicode(false);
    ini_.SetQuotes(false);
    ini_.SetMultiLine(false);
    ini_.SetAllowKeyOnly(false);
    if (data) {
      // A file that does not parse reads like an empty one: every value its default.
      if (ini_.LoadData(WithoutRefusedLines(*data, nullptr)) < 0) ini_.Reset();
    }
  }
  explicit ParsedProfile(const std::string& path) : ParsedProfile(ReadFile(path)) {}

  const char* Value(const std::string& section, const std::string& key) const {
    return ini_.GetValue(section.c_str(), key.c_str(), nullptr);
  }

  std::vector<std::pair<std::string, std::string>> Section(const std::string& section) const {
    std::vector<std::pair<std::string, std::string>> out;
    const CSimpleIniA::TKeyVal* keys = ini_.GetSection(section.c_str());
    if (!keys) return out;
    std::vector<std::pair<int, std::pair<std::string, std::string>>> ordered;
    for (const auto& [entry, value] : *keys) {
      ordered.push_back({entry.nOrder, {entry.pItem, value ? value : ""}});
    }
    std::sort(ordered.begin(), ordered.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& item : ordered) out.push_back(std::move(item.second));
    return out;
  }

 private:
  static std::optional<std::string> ReadFile(const std::string& path) {
    bool missing = false;
    return ReadWholeFile(path, missing);
  }

  CSimpleIniA ini_;
};

// A matching pair of quotes around a value is not part of it.
std::string WithoutQuotes(std::string value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

// Cuts a text to at most max_bytes without splitting a double-byte character.
std::string CutToCharacters(std::string text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  std::size_t end = 0;
  while (end < text.size()) {
    std::size_t length =
        sjis::IsLeadByte(static_cast<unsigned char>(text[end])) && end + 1 < text.size() ? 2 : 1;
    if (end + length > max_bytes) break;
    end += length;
  }
  text.resize(end);
  return text;
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Decimal within the range of int, or hexadecimal after "$" or "0x" with up to eight digits
// (so $FFFFFFFF is -1); an optional sign in front of either.
std::optional<int> ParseInteger(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  bool hex = false;
  if (!text.empty() && text.front() == '$') {
    hex = true;
    text.remove_prefix(1);
  } else if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    hex = true;
    text.remove_prefix(2);
  }
  if (text.empty()) return std::nullopt;

  if (hex) {
    while (text.size() > 1 && text.front() == '0') text.remove_prefix(1);
    if (text.size() > 8) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : text) {
      if (!IsHexDigit(c)) return std::nullopt;
      int digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
      value = value << 4 | static_cast<std::uint32_t>(digit);
    }
    if (negative) value = 0u - value;
    return static_cast<int>(static_cast<std::int32_t>(value));
  }

  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > std::int64_t{std::numeric_limits<int>::max()} + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min()) {
    return std::nullopt;
  }
  return static_cast<int>(value);
}

// Sets section/key to value in the file's text, the way the Windows profile write does:
// the first line of the key in the first block of the section is replaced, a new key goes
// after the section's last key, a new section at the end of the file.
std::string SetKey(const std::string& data, const std::string& section, const std::string& key,
                   const std::string& value) {
  std::vector<Line> lines = SplitLines(data);
  // New lines take the line end the file already uses; a new file gets the Windows one.
  std::string eol = "\r\n";
  for (const Line& line : lines) {
    if (!line.end.empty()) {
      eol = line.end;
      break;
    }
  }

  std::optional<std::size_t> header;
  for (std::size_t i = 0; i < lines.size() && !header; ++i) {
    Classified c = Classify(lines[i].text, i == 0);
    if (c.kind == LineKind::kSection && SameName(c.name, section)) header = i;
  }

  if (!header) {
    if (!lines.empty() && lines.back().end.empty()) lines.back().end = eol;
    if (!lines.empty() && !Trim(lines.back().text).empty()) lines.push_back({"", eol});
    lines.push_back({"[" + section + "]", eol});
    lines.push_back({key + "=" + value, eol});
  } else {
    std::size_t insert_after = *header;
    bool replaced = false;
    for (std::size_t i = *header + 1; i < lines.size(); ++i) {
      Classified c = Classify(lines[i].text, false);
      if (c.kind == LineKind::kSection) break;
      if (c.kind != LineKind::kKey) continue;
      if (SameName(c.name, key)) {
        // The key keeps the spelling the file has; only its value changes.
        lines[i].text = std::string(c.name) + "=" + value;
        replaced = true;
        break;
      }
      insert_after = i;
    }
    if (!replaced) {
      if (lines[insert_after].end.empty()) lines[insert_after].end = eol;
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insert_after) + 1,
                   Line{key + "=" + value, eol});
    }
  }

  std::string out;
  out.reserve(data.size() + key.size() + value.size() + section.size() + 8);
  for (const Line& line : lines) out += line.text + line.end;
  return out;
}

bool HasLineBreakOrNul(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// A string value as ReadString gives it, or nothing when the key is missing.
std::optional<std::string> StringValue(const ParsedProfile& profile, const std::string& section,
                                       const std::string& key) {
  const char* value = profile.Value(section, key);
  if (!value) return std::nullopt;
  return CutToCharacters(WithoutQuotes(value), kMaxStringBytes);
}

}  // namespace

ProfileFile::ProfileFile(std::string host_path) : path_(std::move(host_path)) {}

std::string ProfileFile::ReadString(const std::string& section, const std::string& key,
                                    const std::string& default_value) const {
  return StringValue(ParsedProfile(path_), section, key)
      .value_or(CutToCharacters(default_value, kMaxStringBytes));
}

int ProfileFile::ReadInteger(const std::string& section, const std::string& key,
                             int default_value) const {
  ParsedProfile profile(path_);
  const char* value = profile.Value(section, key);
  if (!value) return default_value;
  return ParseInteger(CutToCharacters(WithoutQuotes(value), kMaxStringBytes))
      .value_or(default_value);
}

bool ProfileFile::ReadBool(const std::string& section, const std::string& key,
                           bool default_value) const {
  return ReadInteger(section, key, default_value ? 1 : 0) != 0;
}

std::vector<std::pair<std::string, std::string>> ProfileFile::ReadSection(
    const std::string& section) const {
  return ParsedProfile(path_).Section(section);
}

std::vector<RefusedProfileLine> ProfileFile::RefusedLines() const {
  std::vector<RefusedProfileLine> refused;
  bool missing = false;
  if (auto data = ReadWholeFile(path_, missing)) WithoutRefusedLines(*data, &refused);
  return refused;
}

bool ProfileFile::WriteString(const std::string& section, const std::string& key,
                              const std::string& value) {
  // A line break in a name or value would end its line early and turn the rest into lines
  // of their own, other keys or sections; such a write is refused instead.
  if (HasLineBreakOrNul(section) || HasLineBreakOrNul(key) || HasLineBreakOrNul(value)) {
    return false;
  }
  std::string_view trimmed_key = Trim(key);
  if (trimmed_key.empty() || trimmed_key != key || key.find('=') != std::string::npos ||
      key.front() == '[' || key.front() == ';' || key.front() == '#') {
    return false;
  }
  if (section.empty() || Trim(section) != section || section.find(']') != std::string::npos) {
    return false;
  }

  std::string target = WriteTargetOf(path_);
  bool missing = false;
  std::optional<std::string> data = ReadWholeFile(target, missing);
  if (data) {
    if (!HostFileWritable(target)) return false;
  } else if (missing) {
    data.emplace();
  } else {
    return false;  // exists but cannot be read: writing would lose its other lines
  }
  // What a reader will see decides, not what was meant: a value the reader would take
  // differently (quotes around it, blanks at its ends, a control byte, more than a read
  // takes, or something elsewhere in the file that changes how its line is read) is a
  // failed write, and the old file stays as it was.
  std::string written = SetKey(*data, section, key, value);
  if (StringValue(ParsedProfile(std::optional<std::string>(written)), section, key) != value) {
    return false;
  }
  return ReplaceHostFile(target, written);
}

bool ProfileFile::WriteInteger(const std::string& section, const std::string& key, int value) {
  return WriteString(section, key, std::to_string(value));
}

bool ProfileFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  return WriteString(section, key, value ? "1" : "0");
}

}  // namespace sumbra::platform

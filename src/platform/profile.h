// The profile file behind the settings: an INI file read and written key by key, with the
// rules of the Windows profile functions (case-insensitive section and key names, defaults
// for what is missing, a write that keeps every other line).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace sumbra::platform {

// A settings file is a few hundred bytes; one larger than this is not read (and so never
// rewritten), rather than held in memory for every key.
inline constexpr std::uint64_t kMaxProfileFileBytes = 1024 * 1024;

// A line the reader does not take because it holds a NUL or another control byte (tab
// apart; CR and LF end lines). Its key reads as missing, so a value is never taken shortened
// or changed. A refused section line takes the keys below it out of every section.
struct RefusedProfileLine {
  int number = 0;       // counted from 1, a CR LF, LF or lone CR ending each line
  std::string section;  // the section it stands in; empty when that cannot be told
  std::string key;      // the key it sets; empty when it is no key line or its name is unreadable
};

class ProfileFile {
 public:
  // The object only holds the host path; every read and write goes to the file itself.
  explicit ProfileFile(std::string host_path);

  const std::string& Path() const { return path_; }

  // Decimal, or hexadecimal with a "$" or "0x" prefix; anything else gives the default.
  int ReadInteger(const std::string& section, const std::string& key, int default_value) const;
  // Read as an integer: 0 false, any other integer true, missing or invalid the default.
  bool ReadBool(const std::string& section, const std::string& key, bool default_value) const;
  // At most 1023 bytes of the value are read, never half of a double-byte character. A pair
  // of quotes around a value is not part of it.
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& default_value) const;

  // Every key=value pair of a section, in file order (for sections such as Drives).
  std::vector<std::pair<std::string, std::string>> ReadSection(const std::string& section) const;

  // The refused lines of the file, in file order; none for a missing or unreadable file.
  std::vector<RefusedProfileLine> RefusedLines() const;

  // Each write saves the file at once, through a temporary file renamed over it, so a
  // failed write leaves the old file whole. Only the key's line changes (or one line is
  // added); comments, blank lines, unknown keys and line ends stay. A missing file is
  // created. False when the file cannot be written, is read-only, exists but cannot be
  // read, when the name or value would break the file's lines (a line break, a key with
  // '=', a section name with ']'), or when a read of the written file would not give the
  // value back exactly.
  bool WriteInteger(const std::string& section, const std::string& key, int value);
  bool WriteBool(const std::string& section, const std::string& key, bool value);
  bool WriteString(const std::string& section, const std::string& key, const std::string& value);

 private:
  std::string path_;
};

}  // namespace sumbra::platform

// The profile file behind the settings: an INI file read and written key by key, with the
// rules of the Windows profile functions (case-insensitive section and key names, defaults
// for what is missing, a write that keeps every other line).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace sumbra::platform {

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

  // Each write saves the file at once, through a temporary file renamed over it, so a
  // failed write leaves the old file whole. Only the key's line changes (or one line is
  // added); comments, blank lines, unknown keys and line ends stay. A missing file is
  // created. False when the file cannot be written, is read-only, exists but cannot be
  // read, or when the name or value would break the file's lines (a line break, a key with
  // '=', a section name with ']').
  bool WriteInteger(const std::string& section, const std::string& key, int value);
  bool WriteBool(const std::string& section, const std::string& key, bool value);
  bool WriteString(const std::string& section, const std::string& key, const std::string& value);

 private:
  std::string path_;
};

}  // namespace sumbra::platform

// File servers' user.DOSATTRIB records built field by field, little-endian: the text they lead
// with and its NUL, the version twice (aligned to 2), then the fields (aligned to 4).
#pragma once

#include <cstdint>
#include <string>

namespace sumbra::testing {

inline std::string Le(std::uint64_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}
inline std::string Le32(std::uint32_t value) { return Le(value, 4); }
inline std::string Le64(std::uint64_t value) { return Le(value, 8); }

inline std::string DosRecord(const std::string& lead, int version, const std::string& fields) {
  std::string record = lead + '\0';
  if (record.size() % 2 != 0) record += '\0';
  record += Le(static_cast<std::uint64_t>(version), 2) + Le(static_cast<std::uint64_t>(version), 2);
  while (record.size() % 4 != 0) record += '\0';
  return record + fields;
}

// The fields of each version; the valid flags say which hold something (1 the attribute, 0x10
// the creation time, 0x40 the server's own instantiation time).
inline std::string Version5(std::uint32_t valid, std::uint32_t attrib, std::uint64_t created) {
  return DosRecord("", 5, Le32(valid) + Le32(attrib) + Le64(created));
}
inline std::string Version4(std::uint32_t valid, std::uint32_t attrib, std::uint64_t itime,
                            std::uint64_t created) {
  return DosRecord("", 4, Le32(valid) + Le32(attrib) + Le64(itime) + Le64(created));
}
// Versions 3 and 1 lead with the attribute in hex and carry the sizes and the change time too.
inline std::string Version3(const std::string& lead, std::uint32_t valid, std::uint32_t attrib,
                            std::uint64_t created, std::uint64_t size = 0) {
  return DosRecord(lead, 3,
                   Le32(valid) + Le32(attrib) + Le32(0) + Le64(size) + Le64(size) + Le64(created) +
                       Le64(size ? created + 1 : 0));
}
inline std::string Version1(const std::string& lead, std::uint32_t attrib, std::uint64_t created) {
  return DosRecord(lead, 1, Le32(attrib) + Le32(0) + Le64(0) + Le64(0) + Le64(created) + Le64(0));
}

// 2001-02-03 04:05:06 UTC as an NTTIME (100 ns steps since 1601), which Samba shows as
// "Sat Feb  3 04:05:06 2001 UTC".
inline constexpr std::uint64_t kFeb2001 = 0x01c08d967db50500;
inline constexpr const char* kFeb2001Shown = "Sat Feb  3 04:05:06 2001 UTC";

}  // namespace sumbra::testing

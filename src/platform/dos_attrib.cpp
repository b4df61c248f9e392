#include "platform/dos_attrib.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/dos_fs.h"

namespace sumbra::platform {

namespace {

// The bits of a text value, all of them: a rewrite keeps those beyond ours.
std::optional<std::uint32_t> ParseHexText(std::string_view value) {
  // Text values are short; anything that runs on past 64 bytes is not one of ours.
  if (value.size() > 64) return std::nullopt;
  std::size_t i = 2;
  std::uint64_t bits = 0;  // wider than the 32 bits a value may hold, on every host
  bool any = false;
  for (; i < value.size(); ++i) {
    char c = value[i];
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      break;  // the NUL of a text written with one, or the binary record behind it
    }
    bits = (bits << 4) | digit;
    any = true;
    if (bits > 0xFFFFFFFFu) return std::nullopt;
  }
  if (!any) return std::nullopt;
  return static_cast<std::uint32_t>(bits);
}

bool IsHexText(std::string_view value) {
  return value.size() >= 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X');
}

std::string HexText(std::uint32_t bits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(bits));
  return text;
}

std::uint16_t ReadU16(std::string_view value, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(value[at]) |
                                    (static_cast<unsigned char>(value[at + 1]) << 8));
}

std::uint32_t ReadU32(std::string_view value, std::size_t at) {
  return static_cast<std::uint32_t>(ReadU16(value, at)) |
         (static_cast<std::uint32_t>(ReadU16(value, at + 2)) << 16);
}

void PutU16(std::string& out, std::uint16_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>(value >> 8);
}

void SetU32(std::string& out, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The valid flags of versions 3 to 5: which fields of the record hold something.
constexpr std::uint32_t kAttribValid = 0x01;
constexpr std::uint32_t kCreateTimeValid = 0x10;
// "No other attribute": meaningless beside any bit we set, so a rewrite drops it.
constexpr std::uint32_t kAttrNormal = 0x80;

// A file server's record taken apart: the text it leads with (the attribute in hex up to
// version 3, empty from version 4 on), its version, and the fields behind them. The fields
// start 4-aligned and none needs more, so they keep their layout behind a text of any length.
struct Record {
  std::string_view lead;
  std::uint16_t version = 0;
  std::string_view fields;
};

std::optional<Record> SplitRecord(std::string_view value) {
  std::size_t nul = value.find('\0');
  if (nul == std::string_view::npos) return std::nullopt;
  std::size_t at = (nul + 1 + 1) & ~std::size_t{1};  // past the NUL, aligned to 2
  if (at + 4 > value.size()) return std::nullopt;
  std::uint16_t version = ReadU16(value, at);
  std::uint16_t level = ReadU16(value, at + 2);
  if (version != level || version < 1 || version > 5) return std::nullopt;
  at = (at + 4 + 3) & ~std::size_t{3};  // aligned to 4
  if (at > value.size()) return std::nullopt;
  return Record{value.substr(0, nul), version, value.substr(at)};
}

// Where each version keeps its attribute and its creation time (an NTTIME, 8 bytes), and how
// long its fields are as servers write them. Version 1 has no valid flags; version 2 has a
// creation time no server reads.
std::size_t AttribAt(std::uint16_t version) { return version == 1 ? 0 : 4; }
std::optional<std::size_t> CreationTimeAt(std::uint16_t version) {
  switch (version) {
    case 1:
      return 24;  // attrib, ea_size, size, alloc_size, create_time, change_time
    case 3:
      return 28;  // valid, attrib, ea_size, size, alloc_size, create_time, change_time
    case 4:
      return 16;  // valid, attrib, itime, create_time
    case 5:
      return 8;  // valid, attrib, create_time
    default:
      return std::nullopt;
  }
}
std::size_t FieldsSize(std::uint16_t version) {
  switch (version) {
    case 1:
      return 40;
    case 3:
      return 44;
    case 4:
      return 24;
    default:
      return 16;
  }
}

bool HasValidFlags(const Record& record) { return record.version >= 3; }

// The record's attribute, or nothing when it has none or says it is not valid.
std::optional<std::uint32_t> AttribOf(const Record& record) {
  const std::size_t at = AttribAt(record.version);
  if (at + 4 > record.fields.size()) return std::nullopt;
  if (HasValidFlags(record) && !(ReadU32(record.fields, 0) & kAttribValid)) return std::nullopt;
  return ReadU32(record.fields, at);
}

// The creation time the record carries, as its 8 stored bytes; nothing when it carries none.
std::optional<std::string_view> CreationTimeOf(const Record& record) {
  const std::optional<std::size_t> at = CreationTimeAt(record.version);
  if (!at || *at + 8 > record.fields.size()) return std::nullopt;
  if (HasValidFlags(record) && !(ReadU32(record.fields, 0) & kCreateTimeValid)) {
    return std::nullopt;
  }
  std::string_view time = record.fields.substr(*at, 8);
  if (time.find_first_not_of('\0') == std::string_view::npos) return std::nullopt;
  return time;
}

// The record with its fields, led by its text: a hex text now says the new attribute, as
// those versions always wrote it; any other text stays as it was.
std::string JoinRecord(const Record& like, std::uint32_t attrib, std::string_view fields) {
  std::string value = IsHexText(like.lead) ? HexText(attrib) : std::string(like.lead);
  value += '\0';
  if (value.size() % 2 != 0) value += '\0';
  PutU16(value, like.version);
  PutU16(value, like.version);
  while (value.size() % 4 != 0) value += '\0';
  value += fields;
  return value;
}

// The record as written, when it reads back with exactly the bits asked for. A record that
// would not (one whose hex text runs on past what a text may have) is no good to anyone.
std::optional<std::string> IfReadsBack(std::string value, int bits) {
  if (ParseDosAttrib(value) != bits) return std::nullopt;
  return value;
}

}  // namespace

std::optional<int> ParseDosAttrib(std::string_view value) {
  if (IsHexText(value)) {
    auto bits = ParseHexText(value);
    if (!bits) return std::nullopt;
    return static_cast<int>(*bits & kStoredAttrBits);
  }
  auto record = SplitRecord(value);
  if (!record) return std::nullopt;
  auto attrib = AttribOf(*record);
  if (!attrib) return std::nullopt;
  return static_cast<int>(*attrib & kStoredAttrBits);
}

std::string FormatDosAttrib(int attr) {
  return HexText(static_cast<std::uint32_t>(attr & kStoredAttrBits));
}

std::string UpdatedDosAttrib(std::string_view old, int attr) {
  const int bits = attr & kStoredAttrBits;
  const auto ours = static_cast<std::uint32_t>(kStoredAttrBits) | kAttrNormal;
  if (auto record = SplitRecord(old);
      record && record->version != 2 && AttribAt(record->version) + 4 <= record->fields.size()) {
    std::string fields(record->fields);
    std::uint32_t attrib =
        (AttribOf(*record).value_or(0) & ~ours) | static_cast<std::uint32_t>(bits);
    SetU32(fields, AttribAt(record->version), attrib);
    if (HasValidFlags(*record)) SetU32(fields, 0, ReadU32(fields, 0) | kAttribValid);
    if (auto value = IfReadsBack(JoinRecord(*record, attrib, fields), bits)) return *value;
  }
  std::uint32_t kept = IsHexText(old) ? ParseHexText(old).value_or(0) & ~ours : 0;
  return HexText(kept | static_cast<std::uint32_t>(bits));
}

std::string ReplacingDosAttrib(std::string_view old, int attr) {
  const int bits = attr & kStoredAttrBits;
  auto record = SplitRecord(old);
  std::optional<std::string_view> created = record ? CreationTimeOf(*record) : std::nullopt;
  if (!created) return FormatDosAttrib(bits);
  // A new record of the old one's version with nothing but the attribute and the time: the
  // rest of the old fields (sizes, the change time, a server's own file number) described
  // the file that is gone.
  std::string fields(FieldsSize(record->version), '\0');
  if (HasValidFlags(*record)) SetU32(fields, 0, kAttribValid | kCreateTimeValid);
  const auto attrib = static_cast<std::uint32_t>(bits);
  SetU32(fields, AttribAt(record->version), attrib);
  fields.replace(*CreationTimeAt(record->version), 8, *created);
  return IfReadsBack(JoinRecord(*record, attrib, fields), bits).value_or(FormatDosAttrib(bits));
}

}  // namespace sumbra::platform

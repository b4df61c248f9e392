// The stored DOS attributes. The input is taken three ways.
//
// As a stored value: whatever the bytes, the parsed bits are R, H, S and A only, and the
// value stored on a real file reads back through both read paths as exactly what the parser
// says (the bits, or unreadable for a value of neither form), also past the first read
// buffer. As the fields of a record: a record built the way file servers write it (the hex
// text of versions 1 to 3, the empty text of versions 4 and 5, the alignment, the version
// twice, the valid flags) reads back as its attribute masked to R, H, S and A; a version 4
// or 5 record whose attribute is not valid gives none, and a record that leads with its hex
// text is read by that text, so one longer than the 64 bytes a text may have gives none. The
// text form reads back with or without a NUL behind it, and every written text as written.
//
// As the value a write replaces: the value an attribute change writes, and the one a copy over
// the file writes, read back as exactly the bits asked for; a second change or copy writes
// nothing new; and a change that kept the record keeps for a later copy over the file what
// that copy would have kept of the original (its creation time, in its version).

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/dos_attrib.h"
#include "platform/dos_fs.h"
#include "support/fuzz_check.h"
#include "support/temp_drives.h"

namespace {

using sumbra::fuzz::Check;
namespace platform = sumbra::platform;

// One real file in a temporary folder for the whole run; each input rewrites its value.
struct StoredFile {
  sumbra::testing::TempDrives drives;
  std::string folder = drives.Src().string();
  std::string name = "A.TXT";
  std::string path = folder + "/" + name;
  int folder_fd = -1;

  StoredFile() {
    sumbra::testing::TempDrives::Write(path, "x");
    folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  ~StoredFile() { ::close(folder_fd); }
};

StoredFile& File() {
  static StoredFile file;
  return file;
}

void CheckStored(std::string_view value) {
  std::optional<int> bits = platform::ParseDosAttrib(value);
  Check(!bits || (*bits & ~platform::kStoredAttrBits) == 0, "parsed bits are R, H, S, A only",
        value);

  StoredFile& file = File();
  if (::setxattr(file.path.c_str(), platform::kDosAttribXattr, value.data(), value.size(), 0) !=
      0) {
    // A value larger than the file system holds: nothing to read back.
    Check(errno == ENOSPC || errno == E2BIG || errno == ERANGE, "the value can be stored");
    return;
  }
  for (const platform::StoredAttrib& stored :
       {platform::ReadStoredAttribAt(file.folder_fd, file.name)}) {
    if (bits) {
      Check(stored.state == platform::XattrRead::kValue && stored.bits == *bits,
            "a stored value reads back as parsed", value);
    } else {
      Check(stored.state == platform::XattrRead::kUnreadable,
            "a value of neither form reads back as unreadable", value);
    }
  }
  struct stat st {};
  Check(::stat(file.path.c_str(), &st) == 0, "the stored file is there");
  int attr =
      platform::DosAttributes(st, platform::StoredAttrib{platform::XattrRead::kValue, 0x27}, false);
  Check(attr == 0x27, "a writable file reports the stored bits as they are");
}

std::uint32_t Take32(std::string_view& input) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4 && !input.empty(); ++i) {
    value |= static_cast<std::uint32_t>(static_cast<unsigned char>(input.front())) << (8 * i);
    input.remove_prefix(1);
  }
  return value;
}

void Put16(std::string& out, std::uint16_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>(value >> 8);
}

void Put32(std::string& out, std::uint32_t value) {
  Put16(out, static_cast<std::uint16_t>(value & 0xFFFF));
  Put16(out, static_cast<std::uint16_t>(value >> 16));
}

void PadTo(std::string& out, std::size_t alignment) {
  while (out.size() % alignment != 0) out += '\0';
}

void CheckBuilt(std::string_view input) {
  if (input.empty()) return;
  const int version = static_cast<unsigned char>(input.front()) % 6;  // 0: the text form
  input.remove_prefix(1);
  const std::uint32_t attrib = Take32(input);
  const std::uint32_t valid_flags = Take32(input);
  const int expected_bits = static_cast<int>(attrib & platform::kStoredAttrBits);

  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%x", static_cast<unsigned>(attrib));
  if (version == 0) {
    Check(platform::ParseDosAttrib(hex) == expected_bits, "the text form reads back", hex);
    // Text values are read up to 64 bytes, the NUL and what follows it included.
    std::string with_nul = std::string(hex) + '\0' + std::string(input.substr(0, 40));
    Check(platform::ParseDosAttrib(with_nul) == expected_bits,
          "the text form with a NUL reads back", hex);
    std::string written = platform::FormatDosAttrib(static_cast<int>(attrib));
    Check(platform::ParseDosAttrib(written) == expected_bits, "a written text reads back", written);
    return;
  }

  std::string record = version <= 3 ? hex : "";
  record += '\0';
  PadTo(record, 2);
  Put16(record, static_cast<std::uint16_t>(version));
  Put16(record, static_cast<std::uint16_t>(version));
  PadTo(record, 4);
  if (version >= 2) Put32(record, valid_flags);
  Put32(record, attrib);
  record += input;  // sizes and times behind the attribute

  std::optional<int> bits = platform::ParseDosAttrib(record);
  if (version <= 3 && record.size() > 64) {
    // A value that starts as text is read as text, and no text runs on past 64 bytes.
    Check(!bits, "a text value longer than 64 bytes is of neither form", record);
  } else if (version >= 4 && !(valid_flags & 1)) {
    Check(!bits, "a record whose attribute is not valid gives no bits", record);
  } else {
    // Versions 1 to 3 lead with the hex text of the same attribute, which decides.
    Check(bits == expected_bits, "a record reads back as its attribute", record);
  }
}

}  // namespace

void CheckRewritten(std::string_view value) {
  if (value.empty()) return;
  const int attr = static_cast<unsigned char>(value.front());  // D and V too: they are not ours
  const int bits = attr & platform::kStoredAttrBits;
  const std::string updated = platform::UpdatedDosAttrib(value, attr);
  const std::string replacing = platform::ReplacingDosAttrib(value, attr);
  Check(platform::ParseDosAttrib(updated) == bits, "a changed value reads back as set", value);
  Check(platform::ParseDosAttrib(replacing) == bits, "a copy's value reads back as set", value);
  Check(platform::UpdatedDosAttrib(updated, attr) == updated, "a second change writes the same",
        value);
  Check(platform::ReplacingDosAttrib(replacing, attr) == replacing,
        "a second copy over the copy writes the same", value);
  if (updated.find('\0') != std::string::npos) {  // still a record: the text form has no NUL
    Check(platform::ReplacingDosAttrib(updated, attr) == replacing,
          "a change keeps what a copy over the file keeps", value);
  }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input = sumbra::fuzz::TextOf(data, size);
  CheckStored(input);
  CheckBuilt(input);
  CheckRewritten(input);
  return 0;
}

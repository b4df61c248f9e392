// The DOS attribute bits kept in the user.DOSATTRIB extended attribute, in the two forms file
// servers and Windows layers on Linux write: the legacy text "0x22" and the binary record of
// current file servers (a NUL-ended string, then version and level as 16-bit numbers, then the
// valid flags and the attribute as 32-bit numbers).
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/attr_bits.h"

namespace sumbra::platform {

inline constexpr const char* kDosAttribXattr = "user.DOSATTRIB";
// The bits a stored value may carry: folder and volume label come from the host, never from
// the stored value.
inline constexpr int kStoredAttrBits = kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive;

// The stored bits of a value in either form, or nothing when the value is of neither form
// (or a binary record says its attribute field is not valid).
std::optional<int> ParseDosAttrib(std::string_view value);
// The text form of read-only, hidden, system and archive ("0x21"), without a NUL.
std::string FormatDosAttrib(int attr);

enum class XattrRead { kValue, kNone, kUnreadable };

struct StoredAttrib {
  XattrRead state = XattrRead::kNone;
  int bits = 0;  // valid when state is kValue
};

// Reads the value of the entry name of an open folder, never through a link there, relative to
// the folder, so the kernel does not walk the whole path again for every entry of a search and
// nothing outside the folder is read. ENODATA and ENOTSUP count as "none": a file system
// without user attributes simply stores none.
StoredAttrib ReadStoredAttribAt(int dir_fd, const std::string& name);

// The attribute bits of an entry: read-only from the stored bit or a mode without write bits
// (files only, folders ignore their mode as Windows layers do); hidden, system and archive
// from the stored value; with none stored, a dot name is hidden and a regular file has archive.
int DosAttributes(const struct stat& st, const StoredAttrib& stored, bool dot_name);

// The hidden, system and archive bits an entry reports when nothing is stored.
int DefaultStoredBits(const struct stat& st, bool dot_name);

}  // namespace sumbra::platform

// The DOS attribute bits kept in the user.DOSATTRIB extended attribute, in the two forms file
// servers and Windows layers on Linux write: the legacy text "0x22" and the binary record of
// file servers (a NUL-ended string, then version and level as 16-bit numbers, then the valid
// flags, the attribute and, from version 3 on, the file's creation time among other fields).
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

// The value that stores attr (read-only, hidden, system, archive) on a file whose value is old
// (empty: none). A file server's record stays a record of its own version with only those bits
// changed: the server takes the file's creation time and its other bits from it, and a record
// rewritten as text would lose them. Anything else becomes the text form, keeping the bits
// beyond ours that an old text carried.
std::string UpdatedDosAttrib(std::string_view old, int attr);
// The value for a new file that takes the place of one whose value was old: the text form,
// which every reader of the attribute understands, unless old was a record that carried a
// creation time. The new record then keeps that time in old's version, as a file overwritten
// in place on Windows keeps its creation time.
std::string ReplacingDosAttrib(std::string_view old, int attr);

enum class XattrRead { kValue, kNone, kUnreadable };

struct StoredAttrib {
  XattrRead state = XattrRead::kNone;
  int bits = 0;  // valid when state is kValue
};

// Reads the value of a host path (following a link). ENODATA and ENOTSUP count as "none":
// a file system without user attributes simply stores none.
StoredAttrib ReadStoredAttrib(const std::string& host_path);
// The same for the entry name of an open folder, never through a link there, relative to the
// folder, so the kernel does not walk the whole path again for every entry of a search and
// nothing outside the folder is read.
StoredAttrib ReadStoredAttribAt(int dir_fd, const std::string& name);
// A value as it is stored, beside what it says, for a write that keeps its form.
struct StoredValue {
  StoredAttrib attrib;
  std::string bytes;  // empty when none is stored or it cannot be read
};
// The value of what path names (following a link).
StoredValue ReadStoredValue(const std::string& path);
// The value of the entry name of an open folder, never through a link there.
StoredValue ReadStoredValueAt(int dir_fd, const std::string& name);

// The attribute bits of an entry: read-only from the stored bit or a mode without write bits
// (files only, folders ignore their mode as Windows layers do); hidden, system and archive
// from the stored value; with none stored, a dot name is hidden and a regular file has archive.
int DosAttributes(const struct stat& st, const StoredAttrib& stored, bool dot_name);

// The hidden, system and archive bits an entry reports when nothing is stored.
int DefaultStoredBits(const struct stat& st, bool dot_name);

}  // namespace sumbra::platform

#include "platform/dos_path.h"

#include <cerrno>

#include "platform/dos_fs.h"
#include "platform/sjis.h"

namespace sumbra::platform {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// A single-byte character that no DOS name may hold. The separators are handled by the
// caller; a trail byte is never passed here (0x5C and 0x7C are fine as trail bytes).
bool IsForbiddenByte(unsigned char byte) {
  if (byte < 0x20 || byte == 0x7F) return true;
  switch (byte) {
    case '*':
    case '?':
    case '"':
    case '<':
    case '>':
    case '|':
    case ':':
    case '\\':
    case '/':
      return true;
    default:
      return false;
  }
}

// Checks every character of a name, stepping over double-byte characters whole. False for a
// forbidden byte or a lead byte with no trail byte after it.
bool HasOnlyNameCharacters(std::string_view name) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    auto byte = static_cast<unsigned char>(name[i]);
    if (sjis::IsLeadByte(byte)) {
      if (i + 1 >= name.size()) return false;
      ++i;
    } else if (IsForbiddenByte(byte)) {
      return false;
    }
  }
  return true;
}

DosPathResult Fail(int error, std::string reason) {
  DosPathResult result;
  result.error = error;
  result.reason = std::move(reason);
  return result;
}

}  // namespace

std::string DosPath::Text() const {
  std::string text{drive, ':', '\\'};
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += '\\';
    text += names[i];
  }
  return text;
}

DosPath DosPath::Parent() const {
  DosPath parent = *this;
  if (!parent.names.empty()) parent.names.pop_back();
  return parent;
}

DosPathResult ParseDosPath(std::string_view text, const DosPath& current) {
  if (text.size() > kMaxPath) return Fail(ENAMETOOLONG, "path longer than 260 bytes");
  if (text.empty()) return Fail(ENOENT, "empty path");

  DosPath path;
  std::string_view rest = text;
  if (text.size() >= 2 && text[1] == ':' && IsAsciiLetter(text[0])) {
    path.drive = AsciiUpper(text[0]);
    rest = text.substr(2);
    if (rest.empty() || !IsSeparator(rest.front())) {
      // "D:NAME" continues from the current folder only on the current folder's drive.
      if (path.drive == current.drive) path.names = current.names;
    }
  } else if (text.size() >= 2 && IsSeparator(text[0]) && IsSeparator(text[1])) {
    return Fail(EINVAL, "network paths are not supported");
  } else {
    path.drive = current.drive;
    if (!IsSeparator(text.front())) path.names = current.names;
  }

  std::size_t start = 0;
  auto take_name = [&](std::string_view name) -> bool {
    if (name.empty() || name == ".") return true;
    if (name == "..") {
      if (!path.names.empty()) path.names.pop_back();
      return true;
    }
    // A trailing dot or space is never a trail byte (trail bytes start at 0x40), so they can
    // be dropped byte by byte.
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.remove_suffix(1);
    if (name.empty() || !HasOnlyNameCharacters(name)) return false;
    path.names.emplace_back(name);
    return true;
  };
  for (std::size_t i = 0; i < rest.size(); ++i) {
    auto byte = static_cast<unsigned char>(rest[i]);
    if (sjis::IsLeadByte(byte)) {
      ++i;
    } else if (IsSeparator(rest[i])) {
      if (!take_name(rest.substr(start, i - start))) return Fail(EINVAL, "invalid name");
      start = i + 1;
    }
  }
  if (start < rest.size() && !take_name(rest.substr(start))) return Fail(EINVAL, "invalid name");

  if (path.Text().size() > kMaxPath) return Fail(ENAMETOOLONG, "path longer than 260 bytes");
  DosPathResult result;
  result.ok = true;
  result.path = std::move(path);
  return result;
}

bool IsExpressibleName(std::string_view cp932_name) {
  if (cp932_name.empty() || cp932_name == "." || cp932_name == "..") return false;
  if (cp932_name.back() == '.' || cp932_name.back() == ' ') return false;
  return HasOnlyNameCharacters(cp932_name);
}

}  // namespace sumbra::platform

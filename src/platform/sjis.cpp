#include "platform/sjis.h"

#include <cstdio>
#include <stdexcept>

#include "platform/sjis_convert.h"

namespace sumbra::sjis {

bool EndsInsideCharacter(std::string_view text) {
  bool inside = false;
  for (char c : text) inside = !inside && IsLeadByte(static_cast<unsigned char>(c));
  return inside;
}

bool IsLeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (std::size_t i = 0; i < out.size(); ++i) {
    auto byte = static_cast<unsigned char>(out[i]);
    if (IsLeadByte(byte)) {
      ++i;  // the trail byte may look like a letter or a backslash; it is never touched
    } else if (byte >= 'a' && byte <= 'z') {
      out[i] = static_cast<char>(byte - 'a' + 'A');
    }
  }
  return out;
}

std::size_t SplitPosition(std::string_view path) {
  std::size_t position = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    auto byte = static_cast<unsigned char>(path[i]);
    if (IsLeadByte(byte)) {
      ++i;
    } else if (byte == '\\' || byte == ':') {
      position = i + 1;
    }
  }
  return position;
}

std::string FolderPart(std::string_view path) {
  return std::string(path.substr(0, SplitPosition(path)));
}

std::string NamePart(std::string_view path) {
  return std::string(path.substr(SplitPosition(path)));
}

int Compare(std::string_view a, std::string_view b) {
  // string_view compares chars through char_traits<char>, which compares as unsigned char.
  int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

namespace {

bool IsAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

// CP932 and UTF-8 agree on every byte below 0x80 (the backslash and the tilde included), so
// the common all-ASCII text, every name and row of most trees, needs no conversion; every
// other text goes through the exact conversion both ways.
std::optional<std::string> ToUtf8(std::string_view cp932) {
  if (IsAscii(cp932)) return std::string(cp932);
  auto utf8 = ConvertToUtf8(cp932);
  if (!utf8) return std::nullopt;
  auto back = ConvertFromUtf8(*utf8);
  if (!back || *back != cp932) return std::nullopt;
  return utf8;
}

std::optional<std::string> FromUtf8(std::string_view utf8) {
  // CP932 folds several characters onto one code (¥ onto the backslash, U+301C onto
  // U+FF5E's code): converting back tells an exact form from a lossy one.
  if (IsAscii(utf8)) return std::string(utf8);
  auto cp932 = ConvertFromUtf8(utf8);
  if (!cp932) return std::nullopt;
  auto back = ConvertToUtf8(*cp932);
  if (!back || *back != utf8) return std::nullopt;
  return cp932;
}

std::string Cp932(std::string_view utf8) {
  auto cp932 = FromUtf8(utf8);
  if (!cp932) {
    throw std::invalid_argument("text has no exact CP932 form: " + std::string(utf8));
  }
  return *cp932;
}

std::string Utf8ForDisplay(std::string_view cp932) {
  std::string out;
  std::size_t i = 0;
  while (i < cp932.size()) {
    auto byte = static_cast<unsigned char>(cp932[i]);
    std::size_t length = IsLeadByte(byte) && i + 1 < cp932.size() ? 2 : 1;
    if (auto utf8 = ToUtf8(cp932.substr(i, length))) {
      out += *utf8;
    } else {
      for (std::size_t k = 0; k < length; ++k) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(cp932[i + k]));
        out += hex;
      }
    }
    i += length;
  }
  return out;
}

}  // namespace sumbra::sjis

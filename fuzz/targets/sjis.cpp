// Shift-JIS text rules. The input is read both as CP932 bytes and as UTF-8 text, and split
// in two halves for the byte order.
//
// Upper-casing changes a to z at the start of a character only, never a trail byte, keeps
// the length and is idempotent. The split position lies just after a '\' or ':' that
// starts a character, with none later. Conversion to UTF-8 gives valid UTF-8 that converts
// back to the same bytes, and the same holds the other way. The byte order is unsigned
// and antisymmetric.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sjis.h"
#include "support/fuzz_check.h"

namespace {

using sumbra::fuzz::Check;
namespace sjis = sumbra::sjis;

// Where each character starts: a lead byte takes the byte after it, when there is one.
std::vector<bool> CharacterStarts(std::string_view text) {
  std::vector<bool> starts(text.size(), false);
  for (std::size_t i = 0; i < text.size(); ++i) {
    starts[i] = true;
    if (sjis::IsLeadByte(static_cast<unsigned char>(text[i]))) ++i;
  }
  return starts;
}

bool IsValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    auto byte = static_cast<unsigned char>(text[i]);
    std::size_t length = byte < 0x80         ? 1
                         : (byte >> 5) == 6  ? 2
                         : (byte >> 4) == 14 ? 3
                         : (byte >> 3) == 30 ? 4
                                             : 0;
    if (length == 0 || i + length > text.size()) return false;
    std::uint32_t code = length == 1 ? byte : byte & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = code << 6 | (next & 0x3F);
    }
    static constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      return false;
    }
    i += length;
  }
  return true;
}

void CheckUpperCase(std::string_view text, const std::vector<bool>& starts) {
  std::string upper = sjis::UpperCase(text);
  Check(upper.size() == text.size(), "UpperCase keeps the length", text);
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto before = static_cast<unsigned char>(text[i]);
    auto after = static_cast<unsigned char>(upper[i]);
    if (!starts[i]) {
      Check(after == before, "UpperCase never changes a trail byte", text);
    } else if (before >= 'a' && before <= 'z') {
      Check(after == before - 'a' + 'A', "UpperCase turns a to z into A to Z", text);
    } else {
      Check(after == before, "UpperCase changes nothing but a to z", text);
    }
  }
  Check(sjis::UpperCase(upper) == upper, "UpperCase is idempotent", text);
}

void CheckSplit(std::string_view text, const std::vector<bool>& starts) {
  std::size_t split = sjis::SplitPosition(text);
  Check(split <= text.size(), "SplitPosition lies inside the text", text);
  if (split > 0) {
    Check(starts[split - 1] && (text[split - 1] == '\\' || text[split - 1] == ':'),
          "SplitPosition follows a separator that starts a character", text);
  }
  for (std::size_t i = split; i < text.size(); ++i) {
    Check(!(starts[i] && (text[i] == '\\' || text[i] == ':')), "no separator after SplitPosition",
          text);
  }
  Check(sjis::FolderPart(text) + sjis::NamePart(text) == text,
        "folder part and name part make the path", text);
}

void CheckConversion(std::string_view text) {
  if (auto utf8 = sjis::ToUtf8(text)) {
    Check(IsValidUtf8(*utf8), "ToUtf8 gives valid UTF-8", text);
    auto back = sjis::FromUtf8(*utf8);
    Check(back && *back == text, "ToUtf8 then FromUtf8 gives the bytes back", text);
    Check(sjis::Utf8ForDisplay(text) == *utf8, "a convertible text displays as its UTF-8", text);
  } else {
    Check(IsValidUtf8(sjis::Utf8ForDisplay(text)), "display text is valid UTF-8", text);
  }
  if (auto cp932 = sjis::FromUtf8(text)) {
    Check(IsValidUtf8(text), "FromUtf8 accepts valid UTF-8 only", text);
    auto back = sjis::ToUtf8(*cp932);
    Check(back && *back == text, "FromUtf8 then ToUtf8 gives the text back", text);
  }
}

void CheckCompare(std::string_view a, std::string_view b) {
  int ab = sjis::Compare(a, b);
  Check(ab == -sjis::Compare(b, a), "Compare is antisymmetric");
  Check(sjis::Compare(a, a) == 0, "Compare of a text with itself is 0");
  // Unsigned bytes, and a text before every longer text it starts.
  int expected = a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x != y) {
      expected = x < y ? -1 : 1;
      break;
    }
  }
  Check((ab > 0) == (expected > 0) && (ab < 0) == (expected < 0), "Compare is unsigned byte order");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = sumbra::fuzz::TextOf(data, size);
  std::vector<bool> starts = CharacterStarts(text);
  CheckUpperCase(text, starts);
  CheckSplit(text, starts);
  CheckConversion(text);
  CheckCompare(text.substr(0, size / 2), text.substr(size / 2));
  return 0;
}

#include "cli/display_text.h"

#include "platform/sjis.h"

namespace sumbra::cli {

std::string DisplayText(std::string_view cp932) {
  // A control byte never stands inside a double-byte character (trail bytes begin at 0x40),
  // so they can be replaced before the conversion.
  std::string visible;
  visible.reserve(cp932.size());
  for (char c : cp932) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      visible += '^';
      visible += static_cast<char>(byte ^ 0x40);
    } else {
      visible += c;
    }
  }
  if (auto utf8 = sjis::ToUtf8(visible)) return *utf8;
  return sjis::Utf8ForDisplay(visible);
}

}  // namespace sumbra::cli

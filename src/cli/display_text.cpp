#include "cli/display_text.h"

#include <cstdio>

#include "platform/sjis.h"

namespace sumbra::cli {

namespace {

bool IsControlByte(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

void AppendCaret(std::string& out, unsigned char byte) {
  out += '^';
  out += static_cast<char>(byte ^ 0x40);
}

void AppendHex(std::string& out, std::string_view bytes) {
  for (char c : bytes) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
    out += hex;
  }
}

// The length of the well-formed UTF-8 sequence at the start of text (no overlong form, no
// surrogate, nothing above U+10FFFF), 0 when it starts with none. Its code point in *code.
std::size_t Utf8SequenceLength(std::string_view text, char32_t* code) {
  const auto lead = static_cast<unsigned char>(text[0]);
  // The lead byte tells the length, its own bits of the value and the smallest value that
  // needs that length (anything below it is an overlong form).
  struct Form {
    unsigned char first, last;
    std::size_t length;
    unsigned char value_bits;
    char32_t smallest;
  };
  static constexpr Form kForms[] = {
      {0xC2, 0xDF, 2, 0x1F, 0x80}, {0xE0, 0xEF, 3, 0x0F, 0x800}, {0xF0, 0xF4, 4, 0x07, 0x10000}};
  const Form* form = nullptr;
  for (const Form& f : kForms) {
    if (lead >= f.first && lead <= f.last) form = &f;
  }
  if (!form) return 0;
  const std::size_t length = form->length;
  char32_t value = lead & form->value_bits;
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte & 0xC0) != 0x80) return 0;
    value = (value << 6) | (byte & 0x3F);
  }
  if (value < form->smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *code = value;
  return length;
}

}  // namespace

std::string DisplayText(std::string_view cp932) {
  // A control byte never stands inside a double-byte character (trail bytes begin at 0x40),
  // so they can be replaced before the conversion.
  std::string visible;
  visible.reserve(cp932.size());
  for (char c : cp932) {
    auto byte = static_cast<unsigned char>(c);
    if (IsControlByte(byte)) {
      AppendCaret(visible, byte);
    } else {
      visible += c;
    }
  }
  if (auto utf8 = sjis::ToUtf8(visible)) return *utf8;
  return sjis::Utf8ForDisplay(visible);
}

std::string ArgumentText(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  while (!text.empty()) {
    const auto byte = static_cast<unsigned char>(text[0]);
    std::size_t length = 1;
    char32_t code = 0;
    if (byte < 0x80) {
      if (IsControlByte(byte)) {
        AppendCaret(shown, byte);
      } else {
        shown += text[0];
      }
    } else if ((length = Utf8SequenceLength(text, &code)) == 0) {
      length = 1;
      AppendHex(shown, text.substr(0, 1));
    } else if (code <= 0x9F) {
      AppendHex(shown, text.substr(0, length));
    } else {
      shown += text.substr(0, length);
    }
    text.remove_prefix(length);
  }
  return shown;
}

std::string QuotedArgument(std::string_view text) { return "\"" + ArgumentText(text) + "\""; }

}  // namespace sumbra::cli

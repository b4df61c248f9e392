// CP932 conversion on Windows: code page 932 of the Win32 API, the one every Japanese
// Windows program uses, by way of UTF-16.
#include "platform/sjis_convert.h"
#include "platform/win32/windows_api.h"

namespace sumbra::sjis {

using platform::win32::Utf8ToWide;
using platform::win32::WideToUtf8;

namespace {

constexpr UINT kCp932 = 932;

// The single bytes the published CP932 table leaves undefined, which the system's table
// still maps (0x80 to U+0080, 0xA0 and 0xFD-0xFF to private-use characters). They are
// refused both ways, so a name converts on Windows exactly when it does on POSIX.
bool IsUndefinedSingleByte(unsigned char byte) {
  return byte == 0x80 || byte == 0xA0 || byte >= 0xFD;
}
bool IsStandInForUndefinedByte(wchar_t c) { return c == 0x0080 || (c >= 0xF8F0 && c <= 0xF8F3); }

std::optional<std::wstring> Cp932ToWide(std::string_view cp932) {
  if (cp932.empty()) return std::wstring();
  for (std::size_t i = 0; i < cp932.size(); ++i) {
    const auto byte = static_cast<unsigned char>(cp932[i]);
    if ((byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC)) {
      ++i;  // a trail byte may take any of these values
    } else if (IsUndefinedSingleByte(byte)) {
      return std::nullopt;
    }
  }
  const int size = static_cast<int>(cp932.size());
  // Invalid bytes (a lone lead byte, an unused code) fail instead of becoming U+30FB.
  int length = ::MultiByteToWideChar(kCp932, MB_ERR_INVALID_CHARS, cp932.data(), size, nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  if (::MultiByteToWideChar(kCp932, MB_ERR_INVALID_CHARS, cp932.data(), size, wide.data(),
                            length) != length) {
    return std::nullopt;
  }
  return wide;
}

std::optional<std::string> WideToCp932(std::wstring_view wide) {
  if (wide.empty()) return std::string();
  for (wchar_t c : wide) {
    if (IsStandInForUndefinedByte(c)) return std::nullopt;
  }
  const int size = static_cast<int>(wide.size());
  // No best-fit mapping (which would turn é into e) and no default character: a character
  // without a CP932 code fails.
  BOOL defaulted = FALSE;
  int length = ::WideCharToMultiByte(kCp932, WC_NO_BEST_FIT_CHARS, wide.data(), size, nullptr, 0,
                                     nullptr, &defaulted);
  if (length <= 0 || defaulted) return std::nullopt;
  std::string cp932(static_cast<std::size_t>(length), '\0');
  if (::WideCharToMultiByte(kCp932, WC_NO_BEST_FIT_CHARS, wide.data(), size, cp932.data(), length,
                            nullptr, &defaulted) != length ||
      defaulted) {
    return std::nullopt;
  }
  return cp932;
}

}  // namespace

std::optional<std::string> ConvertToUtf8(std::string_view cp932) {
  auto wide = Cp932ToWide(cp932);
  if (!wide) return std::nullopt;
  return WideToUtf8(*wide);
}

std::optional<std::string> ConvertFromUtf8(std::string_view utf8) {
  auto wide = Utf8ToWide(utf8);
  if (!wide) return std::nullopt;
  return WideToCp932(*wide);
}

}  // namespace sumbra::sjis

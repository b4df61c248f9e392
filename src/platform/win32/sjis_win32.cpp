// CP932 conversion on Windows: code page 932 of the Win32 API, the one every Japanese
// Windows program uses, by way of UTF-16.
#include "platform/sjis_convert.h"
#include "platform/win32/windows_api.h"

namespace sumbra::sjis {

using platform::win32::Utf8ToWide;
using platform::win32::WideToUtf8;

namespace {

constexpr UINT kCp932 = 932;

std::optional<std::wstring> Cp932ToWide(std::string_view cp932) {
  if (cp932.empty()) return std::wstring();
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

/*
 * Stateless helpers that stand between UTF-8 callers and the wide-character Win32 calls. A host
 * path is converted to UTF-16 and given its long form before a call, and names that come back are
 * converted the other way. When a call fails, its error code becomes an errno value to branch on
 * or an ASCII text to show. The conversions report bad input as no value, which differs from the
 * empty string that empty input gives.
 */
#include "platform/win32/windows_api.h"

#include <cerrno>

namespace sumbra::platform::win32 {

std::optional<std::wstring> Utf8ToWide(std::string_view utf8) {
  // MultiByteToWideChar fails on a length of zero, so without this an empty string would come back
  // as invalid.
  if (utf8.empty()) return std::wstring();
  const int size = static_cast<int>(utf8.size());
  // The first call only measures. With an explicit size no terminating null is counted, so the
  // length fits the string exactly.
  int length = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  if (::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(),
                            length) != length) {
    return std::nullopt;
  }
  return wide;
}

std::optional<std::string> WideToUtf8(std::wstring_view wide) {
  if (wide.empty()) return std::string();
  const int size = static_cast<int>(wide.size());
  // A lone surrogate fails here instead of turning into U+FFFD, which would name a different file.
  // For CP_UTF8 the last two arguments must be null.
  int length = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), size, nullptr, 0,
                                     nullptr, nullptr);
  if (length <= 0) return std::nullopt;
  std::string utf8(static_cast<std::size_t>(length), '\0');
  if (::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), size, utf8.data(), length,
                            nullptr, nullptr) != length) {
    return std::nullopt;
  }
  return utf8;
}

std::wstring LongPath(const std::wstring& host) {
  // Tested first, because a prefixed path also begins with two backslashes and would otherwise be
  // taken for a network path.
  if (host.rfind(L"\\\\?\\", 0) == 0) return host;
  // \\server\share loses its two leading backslashes and becomes \\?\UNC\server\share.
  if (host.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + host.substr(2);
  return L"\\\\?\\" + host;
}

int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_NO_MORE_FILES:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return ENOENT;
    // A missing folder on the way to a name gives ENOTDIR, so callers can tell it from a missing
    // last name, ENOENT.
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_ACCESS_DENIED:
    case ERROR_INVALID_ACCESS:
    case ERROR_CANNOT_MAKE:
      return EACCES;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_BUSY:
    case ERROR_CURRENT_DIRECTORY:
      return EBUSY;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BUFFER_OVERFLOW:
      return ENAMETOOLONG;
    case ERROR_NO_UNICODE_TRANSLATION:
      return EILSEQ;
    case ERROR_REQUEST_ABORTED:
    case ERROR_OPERATION_ABORTED:
      return ECANCELED;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_NOT_SUPPORTED:
      return ENOTSUP;
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE:
      return EIO;
    default:
      return EINVAL;
  }
}

std::string SystemErrorText(DWORD error) {
  wchar_t* buffer = nullptr;
  // With ALLOCATE_BUFFER the system stores a pointer to its own buffer through this argument,
  // hence the cast, and LocalFree must release it. IGNORE_INSERTS leaves %1 and the like
  // unexpanded, as no arguments are passed.
  DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
      reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text;
  if (length > 0 && buffer) {
    for (DWORD i = 0; i < length; ++i) {
      // Only plain ASCII is kept, so the text is CP932 whatever the system's language.
      wchar_t c = buffer[i];
      // This also drops the line break that ends system messages.
      if (c >= 0x20 && c < 0x7F) text += static_cast<char>(c);
    }
    ::LocalFree(buffer);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '.')) text.pop_back();
  // Reached when no text was found or nothing of it was kept: code 5 would give "Windows error 5".
  if (text.empty()) text = "Windows error " + std::to_string(error);
  return text;
}

}  // namespace sumbra::platform::win32

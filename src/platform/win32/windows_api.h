// The Win32 API as the Windows backend uses it: the wide-character calls only, with the
// windows.h macros that would rename the DosFs members (CopyFile, DeleteFile, ...) taken away,
// and the two conversions every call needs: UTF-8 host paths to UTF-16 and Win32 error codes
// to the errno values the core reasons about.
#pragma once

#include <windows.h>

#undef CopyFile
#undef DeleteFile
#undef CreateDirectory
#undef RemoveDirectory
#undef GetCurrentDirectory
#undef SetCurrentDirectory

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>

namespace sumbra::platform::win32 {

// Exact conversions between UTF-8 and UTF-16; an invalid sequence gives no value.
std::optional<std::wstring> Utf8ToWide(std::string_view utf8);
std::optional<std::string> WideToUtf8(std::wstring_view wide);

// The form of a full host path every call takes: with the \\?\ prefix, so a mapped folder
// deep in the host's tree is not held to the host's own 260-character limit (the DOS path is
// held to 260 bytes before it gets here) and names are taken exactly as given.
std::wstring LongPath(const std::wstring& host);

// The errno value for a Win32 error code (ERROR_ACCESS_DENIED is EACCES, ...).
int ErrnoOf(DWORD error);
// The system's own text for a Win32 error code, in English whatever the display language,
// so it is ASCII and therefore CP932 as it stands.
std::string SystemErrorText(DWORD error);

// Closes the handle on every way out.
class Handle {
 public:
  explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
  ~Handle() {
    if (valid()) ::CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }
  // Closes the handle held and takes another (or none).
  void reset(HANDLE handle = INVALID_HANDLE_VALUE) {
    if (valid()) ::CloseHandle(handle_);
    handle_ = handle;
  }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  // Hands the handle on, closing nothing.
  HANDLE release() {
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle;
  }

 private:
  HANDLE handle_;
};

}  // namespace sumbra::platform::win32

#include "platform/win32/recycle_bin.h"

#include <shellapi.h>

#include <vector>

namespace sumbra::platform::win32 {

bool Recycle(const std::wstring& host, std::string& why) {
  // The shell's operation takes no \\?\ path: a longer one would not reach the bin.
  if (host.size() >= MAX_PATH) {
    why = "the path is too long for the Recycle Bin";
    return false;
  }
  // With confirmations off, the shell deletes outright what it cannot recycle (a volume
  // without a bin): only a volume whose bin answers is given the file.
  std::vector<wchar_t> root(host.size() + 2, L'\0');
  if (!::GetVolumePathNameW(host.c_str(), root.data(), static_cast<DWORD>(root.size()))) {
    why = "cannot tell the file's volume: " + SystemErrorText(::GetLastError());
    return false;
  }
  SHQUERYRBINFO bin{};
  bin.cbSize = sizeof bin;
  if (FAILED(::SHQueryRecycleBinW(root.data(), &bin))) {
    why = "the volume has no Recycle Bin";
    return false;
  }
  // The list of names ends in two NULs: the string's own and the one added here.
  std::wstring from = host;
  from.push_back(L'\0');
  SHFILEOPSTRUCTW operation{};
  operation.wFunc = FO_DELETE;
  operation.pFrom = from.c_str();
  operation.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
  const int result = ::SHFileOperationW(&operation);
  if (result != 0 || operation.fAnyOperationsAborted) {
    why =
        "the shell did not move the file to the Recycle Bin (code " + std::to_string(result) + ")";
    return false;
  }
  if (::GetFileAttributesW(LongPath(host).c_str()) != INVALID_FILE_ATTRIBUTES) {
    why = "the file is still in its folder after the shell's delete";
    return false;
  }
  return true;
}

}  // namespace sumbra::platform::win32

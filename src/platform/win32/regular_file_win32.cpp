// Reading a whole regular file on Windows: a folder, a pipe or a device is told apart on the
// opened handle, as on POSIX.
#include <cerrno>

#include "platform/regular_file.h"
#include "platform/win32/windows_api.h"

namespace sumbra::platform {

FileRead ReadRegularFile(const std::string& host_path, std::uint64_t max_bytes) {
  auto wide = win32::Utf8ToWide(host_path);
  if (!wide) return FileRead::Failure(FileReadStatus::kCannotOpen, EILSEQ);
  // Backup semantics let the open succeed on a folder, so a folder is named as one.
  win32::Handle file(::CreateFileW(wide->c_str(), GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.valid()) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      return FileRead::Failure(FileReadStatus::kMissing, ENOENT);
    }
    return FileRead::Failure(FileReadStatus::kCannotOpen, win32::ErrnoOf(error));
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file.get(), &info)) {
    if (::GetFileType(file.get()) != FILE_TYPE_DISK)
      return FileRead::Failure(FileReadStatus::kNotRegular);
    return FileRead::Failure(FileReadStatus::kCannotOpen, win32::ErrnoOf(::GetLastError()));
  }
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
    return FileRead::Failure(FileReadStatus::kFolder, EISDIR);
  if (::GetFileType(file.get()) != FILE_TYPE_DISK)
    return FileRead::Failure(FileReadStatus::kNotRegular);
  const std::uint64_t size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  if (size > max_bytes) return FileRead::Failure(FileReadStatus::kTooLarge, EFBIG);

  FileRead result;
  result.data.reserve(static_cast<std::size_t>(size));
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) {
      return FileRead::Failure(FileReadStatus::kReadFailed, win32::ErrnoOf(::GetLastError()));
    }
    if (got == 0) break;
    if (result.data.size() + got > max_bytes)
      return FileRead::Failure(FileReadStatus::kTooLarge, EFBIG);
    result.data.append(buffer, got);
  }
  result.status = FileReadStatus::kRead;
  return result;
}

}  // namespace sumbra::platform

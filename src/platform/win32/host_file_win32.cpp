// The settings file on Windows: the read-only attribute refuses a write, and the new file
// takes the old one's place with one MoveFileExW.
#include <algorithm>
#include <random>

#include "platform/host_file.h"
#include "platform/win32/host_names.h"
#include "platform/win32/windows_api.h"

namespace sumbra::platform {

using win32::Handle;
using win32::Utf8ToWide;

// Falls back to host_path itself whenever the link cannot be resolved, so the caller gets a usable
// path either way.
std::string WriteTargetOf(const std::string& host_path) {
  // MoveFileExW replaces a symbolic link itself rather than its target; a link is followed
  // first, so it stays a link.
  auto wide = Utf8ToWide(host_path);
  if (!wide) return host_path;
  DWORD attributes = ::GetFileAttributesW(wide->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return host_path;
  }
  // Access 0 is enough to ask for the path, and without FILE_FLAG_OPEN_REPARSE_POINT the open
  // follows the link. A link whose target is gone fails here and stays as given.
  Handle file(::CreateFileW(wide->c_str(), 0,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return host_path;
  auto final_path = win32::FinalPath(file.get());
  if (!final_path) return host_path;
  return win32::WideToUtf8(*final_path).value_or(host_path);
}

// Also false for a file that does not exist, since its attributes cannot be read.
bool HostFileWritable(const std::string& host_path) {
  auto wide = Utf8ToWide(host_path);
  if (!wide) return false;
  DWORD attributes = ::GetFileAttributesW(wide->c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_READONLY);
}

// Writes the data to a temporary file, flushes it and renames it over target, so a failure on the
// way leaves the old content in place.
bool ReplaceHostFile(const std::string& target, const std::string& data) {
  auto wide_target = Utf8ToWide(target);
  if (!wide_target) return false;
  std::wstring folder = *wide_target;
  std::size_t slash = folder.find_last_of(L"\\/");
  // The temporary file shares the target's folder because this MoveFileExW call does not copy
  // across volumes. D:\data\a.ini splits into D:\data and a.ini; a bare name uses the current
  // folder.
  folder = slash == std::wstring::npos ? L"." : folder.substr(0, slash);
  std::wstring name = slash == std::wstring::npos ? *wide_target : wide_target->substr(slash + 1);

  std::random_device random;
  std::wstring temp;
  Handle file;
  // CREATE_NEW never opens an existing file, so a taken name draws another random number; a
  // different error ends the attempts.
  for (int attempt = 0; attempt < 100 && !file.valid(); ++attempt) {
    temp = folder + L"\\." + name + L"." + std::to_wstring(random()) + L".tmp";
    HANDLE created = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    if (created != INVALID_HANDLE_VALUE) {
      file.reset(created);
    } else if (::GetLastError() != ERROR_FILE_EXISTS) {
      return false;
    }
  }
  if (!file.valid()) return false;
  bool ok = true;
  // At most 1 MiB goes out per call, so 2.5 MiB takes three full writes. A write of zero bytes
  // counts as failure, or the loop would never end.
  for (std::size_t done = 0; ok && done < data.size();) {
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(data.size() - done, 1u << 20));
    DWORD wrote = 0;
    ok = ::WriteFile(file.get(), data.data() + done, chunk, &wrote, nullptr) && wrote > 0;
    done += wrote;
  }
  ok = ok && ::FlushFileBuffers(file.get());
  // The handle shares nothing, so it must be closed before the file can be renamed or deleted.
  file.reset();
  // The old file's attributes (hidden, for one) go with the new content.
  DWORD old_attributes = ::GetFileAttributesW(wide_target->c_str());
  if (ok && old_attributes != INVALID_FILE_ATTRIBUTES) {
    ::SetFileAttributesW(
        temp.c_str(),
        old_attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE));
  }
  ok = ok && ::MoveFileExW(temp.c_str(), wide_target->c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!ok) ::DeleteFileW(temp.c_str());
  return ok;
}

}  // namespace sumbra::platform

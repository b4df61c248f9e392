#include "platform/win32/pending_copy.h"

#include "platform/win32/host_names.h"

#include <cstdio>
#include <random>

namespace sumbra::platform::win32 {
namespace {

std::wstring RandomTempName() {
  // One engine per thread: copies are staged on several at once.
  thread_local std::mt19937_64 random(std::random_device{}());
  wchar_t name[48];
  std::swprintf(name, 48, L".sumbra-copy-%016llx.tmp", static_cast<unsigned long long>(random()));
  return name;
}

}  // namespace

bool PendingCopy::Create(const std::wstring& folder) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    path_ = Join(folder, RandomTempName());
    // Others may read it and rename or delete it, never write into it: the copy is ours
    // until it has the destination's name. DELETE access lets the handle mark it.
    file_.reset(::CreateFileW(LongPath(path_).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                              FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_HIDDEN, nullptr));
    if (file_.valid()) break;
    if (::GetLastError() != ERROR_FILE_EXISTS) return false;
  }
  if (!file_.valid()) return false;
  // Marked through the handle rather than opened with FILE_FLAG_DELETE_ON_CLOSE: that flag
  // cannot be taken back, this mark can, once the copy is whole.
  if (!MarkForDeletion(true)) {
    const DWORD error = ::GetLastError();
    file_.reset();
    ::DeleteFileW(LongPath(path_).c_str());
    ::SetLastError(error);
    return false;
  }
  return true;
}

bool PendingCopy::MarkForDeletion(bool marked) {
  FILE_DISPOSITION_INFO disposition{static_cast<BOOLEAN>(marked ? TRUE : FALSE)};
  return ::SetFileInformationByHandle(file_.get(), FileDispositionInfo, &disposition,
                                      sizeof disposition);
}

bool PendingCopy::Publish(const std::wstring& target, bool replace, bool durable,
                          DWORD attributes) {
  if (!MarkForDeletion(false)) return false;
  // From here to the rename a kill would leave the file behind; every slower step is done.
  auto fail = [this] {
    const DWORD error = ::GetLastError();
    FILE_BASIC_INFO plain{};
    plain.FileAttributes = FILE_ATTRIBUTE_NORMAL;  // a read-only file cannot be marked
    ::SetFileInformationByHandle(file_.get(), FileBasicInfo, &plain, sizeof plain);
    MarkForDeletion(true);
    ::SetLastError(error);
    return false;
  };
  FILE_BASIC_INFO attributes_only{};
  attributes_only.FileAttributes = attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
  if (!::SetFileInformationByHandle(file_.get(), FileBasicInfo, &attributes_only,
                                    sizeof attributes_only)) {
    return fail();
  }
  // A new file takes only a free name: one that appeared meanwhile is never overwritten.
  const DWORD flags =
      (replace ? MOVEFILE_REPLACE_EXISTING : 0) | (durable ? MOVEFILE_WRITE_THROUGH : 0);
  if (!::MoveFileExW(LongPath(path_).c_str(), LongPath(target).c_str(), flags)) return fail();
  file_.reset();
  return true;
}

}  // namespace sumbra::platform::win32

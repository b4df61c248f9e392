// The file a copy writes before it takes the destination's name. It is created hidden beside
// the destination under a name of its own and marked for deletion at once, so Windows removes
// it when its handle closes, also when the process is killed halfway through a large file:
// no clean-up pass is needed for copies that never finished. Publishing takes the mark away
// and gives the file the destination's name in one rename.
#pragma once

#include <string>

#include "platform/win32/windows_api.h"

namespace sumbra::platform::win32 {

class PendingCopy {
 public:
  PendingCopy() = default;
  PendingCopy(const PendingCopy&) = delete;
  PendingCopy& operator=(const PendingCopy&) = delete;
  // An unpublished copy goes with its handle.
  ~PendingCopy() = default;

  // Creates it in folder (a full host path without the \\?\ prefix); false with the Win32
  // error left in GetLastError.
  bool Create(const std::wstring& folder);
  HANDLE handle() const { return file_.get(); }

  // Gives the file its attributes and the name target (a full host path), replacing a file of
  // that name only when replace is set, written through to the disk when durable. False with
  // the Win32 error left in GetLastError; the file then still goes on close.
  bool Publish(const std::wstring& target, bool replace, bool durable, DWORD attributes);

 private:
  bool MarkForDeletion(bool marked);

  Handle file_;
  std::wstring path_;
};

}  // namespace sumbra::platform::win32

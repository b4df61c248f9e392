// The Win32 backend of the DOS file system: the drive map and the small operations (attributes,
// delete, folders, the current folder, open and set date, the bridges to host paths).
#include "platform/win32/win32_fs_impl.h"

namespace sumbra::platform {

// Path operations share one sequence: open a CallFailure on the caller's error pointer, resolve
// the DOS text with Impl::Locate, refuse by DOS rules, then call Win32. The CallFailure comes
// first because Fail and its variants write to CallFailure::Current(). Locate reads the drive map
// and the current folder, so the constructor fills the map before it asks DosPathOf where the
// process stands. FileOpenWrite and FileCreate store host handles in open_files under small
// numbers, which FileSetDate and FileClose look up and the destructor closes if they are left.
Win32Fs::Win32Fs(DriveMap drives) : impl_(std::make_unique<Impl>()) {
  for (auto& [letter, root] : drives) {
    char upper = (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 'a' + 'A') : letter;
    if (upper < 'A' || upper > 'Z') continue;
    auto wide = Utf8ToWide(root);
    // A root that is empty or cannot be converted leaves its letter unmapped, and Locate then
    // answers "no drive" for it.
    if (!wide || wide->empty()) continue;
    std::wstring full = FullHostPath(*wide);
    if (full.size() == 3 && full[1] == L':') full.pop_back();  // C:\ is kept as C:
    impl_->drives[upper] = full;
  }
  // Start in the process's own folder when a drive holds it, else at the first drive's root.
  impl_->current.drive = impl_->drives.empty() ? 'C' : impl_->drives.begin()->first;
  wchar_t here[32768];
  DWORD length = ::GetCurrentDirectoryW(32768, here);
  // Zero means the call failed, and a length of 32768 or more means the buffer was too small; both
  // keep the fallback drive's root.
  if (length > 0 && length < 32768) {
    if (auto utf8 = WideToUtf8(std::wstring_view(here, length))) {
      // This gives nothing when the folder lies outside the mapped roots or has a name DOS cannot
      // express, and the fallback stays.
      if (auto dos = DosPathOf(*utf8)) {
        DosPathResult parsed = ParseDosPath(*dos, impl_->current);
        if (parsed.ok) impl_->current = parsed.path;
      }
    }
  }
}

Win32Fs::~Win32Fs() {
  for (auto& [id, handle] : impl_->open_files) ::CloseHandle(handle);
}

int Win32Fs::FileGetAttr(std::string_view path, DosError* error) {
  CallFailure failure(error);
  std::string step = "read the attributes of " + std::string(path);
  auto located = impl_->Locate(path, step, "");
  if (!located) return -1;
  if (!located->exists()) {
    impl_->Fail(ENOENT, step, "not found");
    return -1;
  }
  // A file with only FILE_ATTRIBUTE_NORMAL (0x80) comes out as 0, which is a valid answer; failure
  // is -1.
  return DosAttr(located->attributes);
}

bool Win32Fs::FileSetAttr(std::string_view path, int attr, DosError* error) {
  CallFailure failure(error);
  std::string step = "set the attributes of " + std::string(path);
  auto located = impl_->Locate(path, step, "");
  if (!located) return false;
  if (!located->exists()) return impl_->Fail(ENOENT, step, "not found");
  constexpr DWORD kStored = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                            FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
  // Only the four stored bits come from the caller, so a directory bit in attr is dropped. For
  // example, host attributes 0x2020 (not indexed, archive) with attr 0x01 give 0x2001: archive
  // goes, read-only comes, not indexed stays.
  DWORD wanted = (located->attributes & kHostSettableBits) | (static_cast<DWORD>(attr) & kStored);
  // Win32 spells "no attributes" as FILE_ATTRIBUTE_NORMAL, which is valid only on its own.
  if (wanted == 0) wanted = FILE_ATTRIBUTE_NORMAL;
  if (!::SetFileAttributesW(LongPath(located->host).c_str(), wanted)) {
    return impl_->FailWithLastError(step);
  }
  return true;
}

// With an expected stamp the file is deleted through its handle and keep_old is not consulted.
// Without one it goes to the Recycle Bin or is deleted by name, as keep_old says.
bool Win32Fs::DeleteFile(std::string_view path, const FileStamp* expected, DosError* error) {
  CallFailure failure(error);
  std::string step = "delete " + std::string(path);
  auto located = impl_->Locate(path, step, "");
  if (!located) return false;
  if (!located->exists()) return impl_->Fail(ENOENT, step, "not found");
  // A link to a folder carries the directory attribute too, so it is refused here and left to
  // RemoveDir.
  if (located->dos.IsRoot() || located->is_folder()) {
    return impl_->Fail(EISDIR, step, "it is a folder");
  }
  if (located->attributes & FILE_ATTRIBUTE_READONLY) {
    return impl_->FailOn(ErrorSide::kNone, EACCES, step, "read-only file", cause::kReadOnly);
  }
  if (expected) {
    // The file is held open, without room for a writer, while its stamp is compared and it
    // is marked for deletion, so nothing can change it in between.
    Handle file(::CreateFileW(LongPath(located->host).c_str(), DELETE | FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    // A program that already has the file open for writing makes the open fail with a sharing
    // violation, since write sharing is not offered.
    if (!file.valid()) return impl_->FailWithLastError(step);
    const std::optional<FileStamp> now = StampOf(file.get());
    // A stamp that cannot be read counts as a change, so in doubt the file is kept.
    if (!now || *now != *expected) {
      return impl_->FailOn(ErrorSide::kSource, ESTALE, step, "it changed after it was copied",
                           cause::kChangedAfterCopy);
    }
    FILE_DISPOSITION_INFO disposition{TRUE};  // its one member: delete on the last close
    // This needs the DELETE access requested at the open. Success means the file is marked; it
    // goes once the last handle, including a sharing reader's, is closed.
    if (!::SetFileInformationByHandle(file.get(), FileDispositionInfo, &disposition,
                                      sizeof disposition)) {
      return impl_->FailWithLastError(step);
    }
    return true;
  }
  if (impl_->keep_old) {
    std::string why;
    // When the bin refuses, the call fails with its reason and does not fall through to
    // DeleteFileW, so the old file is not lost.
    if (!win32::Recycle(located->host, why)) {
      return impl_->FailOn(ErrorSide::kNone, EIO, step, why, cause::kCannotKeep);
    }
    return true;
  }
  if (!::DeleteFileW(LongPath(located->host).c_str())) return impl_->FailWithLastError(step);
  return true;
}

void Win32Fs::KeepOldFiles(bool keep) { impl_->keep_old = keep; }

bool Win32Fs::CopyStillStands(std::string_view path, const FileStamp& copy, DosError* error) {
  CallFailure failure(error);
  std::string step = "check the copy " + std::string(path);
  // There is no early return: a path that does not resolve leaves the stamp empty and ends in the
  // same ESTALE as a changed copy, replacing the error Locate recorded.
  auto located = impl_->Locate(path, step, "");
  // The entry itself, not what a link put in its place points to; a copy that is gone is one
  // that changed.
  std::optional<FileStamp> now;
  if (located && located->exists()) {
    // All sharing is allowed and only attributes are requested, so the check also works while
    // another program has the copy open.
    Handle file(::CreateFileW(LongPath(located->host).c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (file.valid()) now = StampOf(file.get());
  }
  if (!now || *now != copy) {
    return impl_->FailOn(ErrorSide::kDestination, ESTALE, step,
                         "the copy changed before its source was deleted");
  }
  return true;
}

bool Win32Fs::CreateDir(std::string_view path, DosError* error) {
  CallFailure failure(error);
  std::string step = "create the folder " + std::string(path);
  auto located = impl_->Locate(path, step, "");
  if (!located) {
    // Locate reports a missing or non-folder parent as ENOTDIR, but creating a folder answers
    // ENOENT for it. Other codes, such as the one for a missing drive, pass through unchanged.
    if (CallFailure::Current().code == ENOTDIR) impl_->Fail(ENOENT, step, "parent folder missing");
    return false;
  }
  if (located->exists()) return impl_->Fail(EEXIST, step, "the name exists");
  if (!::CreateDirectoryW(LongPath(located->host).c_str(), nullptr)) {
    return impl_->FailWithLastError(step);
  }
  return true;
}

bool Win32Fs::RemoveDir(std::string_view path, DosError* error) {
  CallFailure failure(error);
  std::string step = "remove the folder " + std::string(path);
  auto located = impl_->Locate(path, step, "");
  if (!located) return false;
  if (!located->exists()) return impl_->Fail(ENOENT, step, "not found");
  if (located->dos.IsRoot()) return impl_->Fail(EBUSY, step, "it is a drive's root");
  if (!located->is_folder()) return impl_->Fail(ENOTDIR, step, "not a folder");
  // A link to a folder goes as a link (RemoveDirectoryW never follows one).
  const bool link = located->attributes & FILE_ATTRIBUTE_REPARSE_POINT;
  // The read-only bit is checked only on a real folder; on a link it does not stop the removal
  // here.
  if (!link && (located->attributes & FILE_ATTRIBUTE_READONLY)) {
    return impl_->Fail(EACCES, step, "read-only folder");
  }
  if (auto current = impl_->Locate(impl_->current.Text(), step, "");
      current && SameText(FullHostPath(current->host), FullHostPath(located->host))) {
    return impl_->Fail(EBUSY, step, "it is the current folder");
  }
  if (!::RemoveDirectoryW(LongPath(located->host).c_str())) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_DIR_NOT_EMPTY)
      return impl_->Fail(ENOTEMPTY, step, "the folder is not empty");
    return impl_->Fail(win32::ErrnoOf(error), step, win32::SystemErrorText(error));
  }
  return true;
}

bool Win32Fs::SetCurrentDir(std::string_view path, DosError* error) {
  CallFailure failure(error);
  // The current folder is this object's, not the process's: a drive letter here is a mapped
  // host folder, which the process's own current folder cannot name.
  std::string step = "change to " + std::string(path);
  auto located = impl_->Locate(path, step, "");
  if (!located) return false;
  if (!located->exists()) return impl_->Fail(ENOENT, step, "not found");
  if (!located->is_folder()) return impl_->Fail(ENOTDIR, step, "not a folder");
  // The parsed path is stored only after the checks, so a failed change leaves the old current
  // folder in force for later relative paths.
  impl_->current = located->dos;
  return true;
}

std::string Win32Fs::GetCurrentDir() const { return impl_->current.Text(); }

int Win32Fs::FileOpenWrite(std::string_view path, DosError* error) {
  CallFailure failure(error);
  std::string step = "open " + std::string(path) + " for writing";
  auto located = impl_->Locate(path, step, "");
  if (!located) return -1;
  if (!located->exists()) {
    impl_->Fail(ENOENT, step, "not found");
    return -1;
  }
  if (located->is_folder()) {
    impl_->Fail(EISDIR, step, "it is a folder");
    return -1;
  }
  if (located->attributes & FILE_ATTRIBUTE_READONLY) {
    impl_->Fail(EACCES, step, "read-only file");
    return -1;
  }
  // No sharing: exclusive while it is open, as the DOS call opens it.
  HANDLE file = ::CreateFileW(LongPath(located->host).c_str(), GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    // The code is read before any other call can overwrite it.
    const DWORD error = ::GetLastError();
    if (error == ERROR_SHARING_VIOLATION) {
      impl_->Fail(EBUSY, step, "the file is in use");
    } else {
      impl_->Fail(win32::ErrnoOf(error), step, win32::SystemErrorText(error));
    }
    return -1;
  }
  // A name can also open a device or a pipe; those are closed again and refused.
  if (::GetFileType(file) != FILE_TYPE_DISK) {
    ::CloseHandle(file);
    impl_->Fail(EINVAL, step, "not a file");
    return -1;
  }
  // Numbers start at 1 and FileClose does not give them back, so a closed number finds nothing
  // instead of a newer file.
  const int id = impl_->next_handle++;
  impl_->open_files[id] = file;
  return id;
}

int Win32Fs::FileCreate(std::string_view path, DosError* error) {
  CallFailure failure(error);
  std::string step = "create " + std::string(path);
  auto located = impl_->Locate(path, step, "");
  if (!located) return -1;
  if (located->is_folder()) {
    impl_->Fail(EISDIR, step, "it is a folder");
    return -1;
  }
  // A missing file must pass this test: its attributes are INVALID_FILE_ATTRIBUTES, which has
  // every bit set, read-only included, so exists() is asked first.
  if (located->exists() && (located->attributes & FILE_ATTRIBUTE_READONLY)) {
    impl_->Fail(EACCES, step, "read-only file");
    return -1;
  }
  // Opened or created, then emptied on the handle: a hidden leftover is emptied too, where
  // creating over it would be refused.
  HANDLE file = ::CreateFileW(LongPath(located->host).c_str(), GENERIC_WRITE, 0, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    impl_->Fail(win32::ErrnoOf(error), step, win32::SystemErrorText(error));
    return -1;
  }
  if (::GetFileType(file) != FILE_TYPE_DISK) {
    ::CloseHandle(file);
    impl_->Fail(EINVAL, step, "not a file");
    return -1;
  }
  // SetEndOfFile cuts at the file pointer, which is at 0 right after the open, so nothing may move
  // the pointer before this.
  if (!::SetEndOfFile(file)) {
    // The code is saved first because CloseHandle may change the last error.
    const DWORD error = ::GetLastError();
    ::CloseHandle(file);
    impl_->Fail(win32::ErrnoOf(error), step, win32::SystemErrorText(error));
    return -1;
  }
  const int id = impl_->next_handle++;
  impl_->open_files[id] = file;
  return id;
}

bool Win32Fs::FileSetDate(int handle, std::int32_t packed, DosError* error) {
  CallFailure failure(error);
  std::string step = "set the date of an open file";
  auto parts = packed_time::Unpack(packed);
  auto again = packed_time::Pack(parts);
  // Packing the unpacked parts must give back the same value; a field out of range would not
  // survive the round trip. This precedes the handle lookup, so a bad date is EINVAL even for an
  // unknown handle.
  if (!again || *again != packed) return impl_->Fail(EINVAL, step, "not a valid packed date");
  auto file = impl_->open_files.find(handle);
  if (file == impl_->open_files.end()) return impl_->Fail(EBADF, step, "no such open file");
  // FileTimeOf counts 100-nanosecond ticks from 1601: Unix second 0 becomes 11644473600 * 10000000
  // = 116444736000000000.
  FILETIME time = FileTimeOf(packed_time::ToHostTime(packed));
  // The two null arguments leave the creation and last access times alone; only the last write
  // time changes.
  if (!::SetFileTime(file->second, nullptr, nullptr, &time)) return impl_->FailWithLastError(step);
  return true;
}

void Win32Fs::FileClose(int handle) {
  auto file = impl_->open_files.find(handle);
  // An unknown or already closed number is ignored, so closing twice does no harm.
  if (file == impl_->open_files.end()) return;
  ::CloseHandle(file->second);
  impl_->open_files.erase(file);
}

std::optional<std::string> Win32Fs::HostPath(std::string_view dos_path) const {
  auto located = impl_->Locate(dos_path, "find the host path of " + std::string(dos_path), "",
                               /*missing_folders_ok=*/true);
  if (!located) return std::nullopt;
  return WideToUtf8(located->host);
}

// Finds the mapped root that holds the host path and renames the rest in CP932. Nothing is looked
// up on disk, so the path need not exist.
std::optional<std::string> Win32Fs::DosPathOf(std::string_view host_path) const {
  auto wide = Utf8ToWide(host_path);
  if (!wide || wide->empty()) return std::nullopt;
  auto path = SplitHost(FullHostPath(*wide));
  const std::pair<const char, std::wstring>* best = nullptr;
  std::size_t best_length = 0;
  for (const auto& drive : impl_->drives) {
    auto root = SplitHost(drive.second);
    // This also keeps std::equal from reading past the end of path.
    if (root.size() > path.size()) continue;
    // Whole names are compared, ignoring case, so a root C:\Work holds C:\work\a but not
    // C:\Workshop.
    if (!std::equal(root.begin(), root.end(), path.begin(),
                    [](const std::wstring& a, const std::wstring& b) { return SameText(a, b); })) {
      continue;
    }
    if (!best || root.size() > best_length) {
      best = &drive;
      best_length = root.size();
    }
  }
  if (!best) return std::nullopt;
  DosPath dos;
  dos.drive = best->first;
  for (std::size_t i = best_length; i < path.size(); ++i) {
    auto cp932 = WideNameToCp932(path[i]);
    // One name without a usable CP932 form rejects the whole path; an approximate name could point
    // to another file.
    if (!cp932 || !IsExpressibleName(*cp932)) return std::nullopt;
    dos.names.push_back(*cp932);
  }
  std::string text = dos.Text();
  // The length is in CP932 bytes, so a double-byte character counts as two.
  if (text.size() > kMaxPath) return std::nullopt;
  return text;
}

std::vector<char> Win32Fs::Drives() const {
  std::vector<char> letters;
  // The map is ordered by key, so the letters come out ascending.
  for (const auto& drive : impl_->drives) letters.push_back(drive.first);
  return letters;
}

}  // namespace sumbra::platform

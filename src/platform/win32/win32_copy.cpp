// The Win32 backend's copy: its own chunked loop into a pending temporary, then the name.
#include <random>

#include "platform/win32/win32_fs_impl.h"

namespace sumbra::platform {
namespace {

// A name of its own beside the old file, for the moment the new one takes its place.
std::wstring HeldName(const std::wstring& folder) {
  static std::mt19937_64 random(std::random_device{}());
  wchar_t name[48];
  std::swprintf(name, 48, L".sumbra-old-%016llx.tmp", static_cast<unsigned long long>(random()));
  return Join(folder, name);
}

}  // namespace

bool Win32Fs::CopyFile(std::string_view source, std::string_view destination,
                       const CopyProgress& progress, CopyDurability durability,
                       FileStamp* copied_source, FileStamp* copy_stamp, DosError* error) {
  CallFailure failure(error);
  std::string step = "copy " + std::string(source) + " to " + std::string(destination);
  auto from = impl_->Locate(source, step, "source ");
  if (!from) return false;
  auto to = impl_->Locate(destination, step, "destination ");
  if (!to) return false;
  if (!from->exists()) return impl_->FailOn(ErrorSide::kSource, ENOENT, step, "source not found");
  if (from->is_folder()) {
    return impl_->FailOn(ErrorSide::kSource, EISDIR, step, "the source is a folder");
  }
  if (to->dos.IsRoot() || to->is_folder()) {
    return impl_->FailOn(ErrorSide::kDestination, EISDIR, step, "the destination is a folder");
  }
  if (to->exists() && (to->attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return impl_->FailOn(ErrorSide::kDestination, EINVAL, step, "the destination is a link",
                         cause::kDestinationLink);
  }
  const bool replacing = to->exists();

  Handle in(::CreateFileW(LongPath(from->host).c_str(), GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!in.valid()) {
    const DWORD error = ::GetLastError();
    return impl_->Fail(win32::ErrnoOf(error), step,
                       "cannot open the source: " + win32::SystemErrorText(error));
  }
  if (::GetFileType(in.get()) != FILE_TYPE_DISK) {
    return impl_->FailOn(ErrorSide::kSource, EINVAL, step, "the source is not a file");
  }
  const std::optional<FileStamp> before = StampOf(in.get());
  std::wstring target = to->host;
  if (replacing) {
    // The same file through another name (a hard link, a mapped folder that overlaps
    // another): copying it onto itself would leave nothing of it.
    Handle out(::CreateFileW(LongPath(to->host).c_str(), 0,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    BY_HANDLE_FILE_INFORMATION a{};
    BY_HANDLE_FILE_INFORMATION b{};
    if (out.valid() && ::GetFileInformationByHandle(in.get(), &a) &&
        ::GetFileInformationByHandle(out.get(), &b) &&
        a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
        a.nFileIndexLow == b.nFileIndexLow) {
      return impl_->FailOn(ErrorSide::kNone, EINVAL, step,
                           "source and destination are the same file", cause::kSameFile);
    }
    const DWORD dst = to->attributes;
    const DWORD src = from->attributes;
    if (dst & FILE_ATTRIBUTE_READONLY) {
      return impl_->FailOn(ErrorSide::kDestination, EACCES, step, "read-only destination",
                           cause::kReadOnly);
    }
    if ((dst & FILE_ATTRIBUTE_HIDDEN) && !(src & FILE_ATTRIBUTE_HIDDEN)) {
      return impl_->FailOn(ErrorSide::kDestination, EACCES, step, "hidden destination",
                           cause::kHiddenDestination);
    }
    if ((dst & FILE_ATTRIBUTE_SYSTEM) && !(src & FILE_ATTRIBUTE_SYSTEM)) {
      return impl_->FailOn(ErrorSide::kDestination, EACCES, step, "system destination",
                           cause::kSystemDestination);
    }
    target = impl_->StoredSpelling(*to);
  }

  // The copy is written under a name of its own beside the destination and takes the
  // destination's name in one step, so an interrupted copy never leaves a truncated file.
  // Its own loop rather than CopyFileExW: that one need not call back before the whole file
  // is written, and progress and Cancel must work inside one large file.
  win32::PendingCopy copy;
  if (!copy.Create(to->folder)) {
    const DWORD error = ::GetLastError();
    return impl_->FailOn(ErrorSide::kDestination, win32::ErrnoOf(error), step,
                         "cannot create a temporary file: " + win32::SystemErrorText(error));
  }
  LARGE_INTEGER size{};
  ::GetFileSizeEx(in.get(), &size);
  const auto total = static_cast<std::uint64_t>(size.QuadPart);
  std::uint64_t copied = 0;
  std::vector<char> buffer(kCopyChunk);
  for (;;) {
    DWORD read = 0;
    if (!::ReadFile(in.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr)) {
      const DWORD error = ::GetLastError();
      return impl_->FailOn(ErrorSide::kSource, win32::ErrnoOf(error), step,
                           win32::SystemErrorText(error));
    }
    if (read == 0) break;
    for (DWORD written = 0; written < read;) {
      DWORD n = 0;
      if (!::WriteFile(copy.handle(), buffer.data() + written, read - written, &n, nullptr)) {
        const DWORD error = ::GetLastError();
        return impl_->FailOn(ErrorSide::kDestination, win32::ErrnoOf(error), step,
                             win32::SystemErrorText(error));
      }
      written += n;
    }
    copied += read;
    if (progress && !progress(copied, std::max(total, copied))) {
      return impl_->Fail(ECANCELED, step, "abandoned while it was copied");
    }
  }
  // A source written while it was copied gives a copy of neither its old nor its new content.
  const std::optional<FileStamp> after = StampOf(in.get());
  if (!before || !after || *before != *after || copied != total) {
    return impl_->FailOn(ErrorSide::kSource, ESTALE, step, "the source changed while it was copied",
                         cause::kChangedWhileCopied);
  }
  FILETIME created{};
  FILETIME accessed{};
  FILETIME last_write{};
  ::GetFileTime(in.get(), &created, &accessed, &last_write);
  // The copy's attributes are the source's read-only, hidden and system bits, and archive,
  // since it was just written.
  const DWORD attributes = (from->attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                                FILE_ATTRIBUTE_SYSTEM)) |
                           FILE_ATTRIBUTE_ARCHIVE;
  const bool durable = durability == CopyDurability::kDurable;
  // A kept old file is held under a second name beside it, so the name is never empty with
  // the old content gone and nothing kept. Where the volume has hard links, the old file is
  // recycled under its own name before the new one takes it (the bin restores it where it
  // was) and the second name goes once the new file stands; elsewhere the old file is renamed
  // aside, the new one published, and the renamed file recycled, or put back if it cannot be.
  const bool keeping = replacing && impl_->keep_old;
  std::wstring held;
  bool linked = false;
  bool aside = false;
  if (keeping) {
    DWORD error = ERROR_ALREADY_EXISTS;
    for (int attempt = 0; attempt < 100 && error == ERROR_ALREADY_EXISTS; ++attempt) {
      held = HeldName(to->folder);
      if (::CreateHardLinkW(LongPath(held).c_str(), LongPath(target).c_str(), nullptr)) {
        linked = true;
        break;
      }
      error = ::GetLastError();
      if (error == ERROR_ALREADY_EXISTS) continue;
      // No hard links here: the old file itself moves aside.
      if (::MoveFileExW(LongPath(target).c_str(), LongPath(held).c_str(), 0)) {
        aside = true;
        break;
      }
      error = ::GetLastError();
    }
    if (!linked && !aside) {
      return impl_->FailOn(ErrorSide::kDestination, win32::ErrnoOf(error), step,
                           "cannot hold the old file aside: " + win32::SystemErrorText(error),
                           cause::kCannotKeep);
    }
    if (linked) {
      std::string why;
      if (!win32::Recycle(target, why)) {
        ::DeleteFileW(LongPath(held).c_str());
        return impl_->FailOn(ErrorSide::kNone, EIO, step, why, cause::kCannotKeep);
      }
    }
  }
  // The name is free by now when the old file is kept: a file that took it meanwhile is
  // never overwritten.
  if (!copy.Publish(target, replacing && !keeping, durable, last_write, attributes, copy_stamp)) {
    const DWORD error = ::GetLastError();
    // The old file back under its name (when linked, the bin holds a second copy of it).
    if (keeping) ::MoveFileExW(LongPath(held).c_str(), LongPath(target).c_str(), 0);
    return impl_->FailOn(ErrorSide::kDestination, win32::ErrnoOf(error), step,
                         win32::SystemErrorText(error));
  }
  if (linked) {
    // The bin holds the old content; this was only its second name.
    ::DeleteFileW(LongPath(held).c_str());
  } else if (keeping) {
    std::string why;
    if (!win32::Recycle(held, why)) {
      // The new file goes and the old one takes its name again: nothing is deleted unkept.
      // The source is still there, so the copy is only undone; a read-only copy would refuse
      // to be replaced.
      ::SetFileAttributesW(LongPath(target).c_str(), FILE_ATTRIBUTE_NORMAL);
      ::MoveFileExW(LongPath(held).c_str(), LongPath(target).c_str(), MOVEFILE_REPLACE_EXISTING);
      return impl_->FailOn(ErrorSide::kNone, EIO, step, why, cause::kCannotKeep);
    }
  }
  if (copied_source) *copied_source = *before;
  return true;
}

}  // namespace sumbra::platform

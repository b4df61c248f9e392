#include "platform/win32/win32_volume.h"

#include <winternl.h>

#include <cerrno>
#include <optional>
#include <random>

#include "platform/attr_bits.h"
#include "platform/win32/host_names.h"
#include "platform/win32/pending_copy.h"
#include "platform/win32/recycle_bin.h"

namespace sumbra::platform {
namespace {

using enum VolumeStep;
using win32::Handle;
using win32::Join;
using win32::LongPath;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The attribute bits of the DOS file system; the others (reparse point, compressed, not
// indexed, ...) are the host's own.
constexpr DWORD kDosBits = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                           FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_ARCHIVE;
// The bits a DOS attribute change sets, and those of the host it must leave as they were.
constexpr DWORD kStoredBits = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                              FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
constexpr DWORD kHostSettableBits =
    FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_TEMPORARY;
constexpr std::int64_t kFileTimeToUnixTicks = 11644473600LL * 10000000;  // 1601 to 1970

// The serial number of the volume a file lies on, where it is known without asking the host:
// asking costs a round trip to the volume's driver (under Wine, a millisecond or more), which
// a copy would otherwise pay for every look at a file.
using Serial = std::optional<DWORD>;

class Win32Folder : public VolumeFolder {
 public:
  Win32Folder(std::wstring host, std::string shown, bool outside, Serial serial)
      : VolumeFolder(std::move(shown)), host(std::move(host)), outside(outside), serial(serial) {}
  std::wstring host;  // its final path, links resolved
  bool outside;       // reached through a link out that the drive allows
  // Its volume's, which every file in it and every entry opened as itself (a link, a mount
  // point) shares: only a folder can be a volume's mount point.
  Serial serial;
};

const Win32Folder& Of(const FolderRef& folder) { return static_cast<const Win32Folder&>(*folder); }

// What both kinds of open file share: the handle the volume's calls act on.
class Win32Open {
 public:
  virtual ~Win32Open() = default;
  virtual HANDLE handle() const = 0;
  Serial serial;  // of the folder it lies in
};

class Win32File : public VolumeFile, public Win32Open {
 public:
  Win32File(HANDLE handle, Serial serial) : file_(handle) { this->serial = serial; }
  HANDLE handle() const override { return file_.get(); }

 private:
  Handle file_;
};

class Win32Temporary : public VolumeTemporary, public Win32Open {
 public:
  explicit Win32Temporary(FolderRef folder) : folder(std::move(folder)) {
    serial = Of(this->folder).serial;
  }
  HANDLE handle() const override { return copy.handle(); }
  FolderRef folder;
  win32::PendingCopy copy;
  // Given to the file as it takes its name: until then it stays hidden and marked for
  // deletion, which a read-only file could not be.
  DWORD attributes = FILE_ATTRIBUTE_ARCHIVE;
  bool durable = false;  // flushed: its name is written through too
};

Win32Open& OpenOf(VolumeFile& file) { return dynamic_cast<Win32Open&>(file); }
HANDLE HandleOf(VolumeFile& file) { return OpenOf(file).handle(); }

VolumeError Failed(VolumeStep step, ErrorSide side = ErrorSide::kNone,
                   DWORD error = ::GetLastError()) {
  return VolumeError::Of(win32::ErrnoOf(error), step, side);
}

bool Missing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

std::int64_t NanosecondsOf(const FILETIME& time) {
  const auto ticks =
      static_cast<std::int64_t>((std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime);
  return (ticks - kFileTimeToUnixTicks) * 100;
}

LARGE_INTEGER TicksOf(std::int64_t mtime_ns) {
  std::int64_t hundreds = mtime_ns / 100;
  if (mtime_ns % 100 < 0) --hundreds;
  LARGE_INTEGER ticks;
  ticks.QuadPart = hundreds + kFileTimeToUnixTicks;
  return ticks;
}

bool IsLinkTag(DWORD tag) {
  return tag == IO_REPARSE_TAG_SYMLINK || tag == IO_REPARSE_TAG_MOUNT_POINT;
}

// What attributes and a reparse tag say an entry is: only a symbolic link or a junction is a
// link; other reparse points (deduplicated or cloud files) are the files they stand for.
EntryKind KindOf(DWORD attributes, DWORD tag) {
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsLinkTag(tag)) return EntryKind::kLink;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? EntryKind::kFolder : EntryKind::kFile;
}

void FillAttributes(DWORD attributes, EntryStatus& out) {
  out.attr = static_cast<int>(attributes & kDosBits);
  out.mode = (attributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0644;
}

// The file's own attributes, size, time and index, without the volume's serial number (what
// GetFileInformationByHandle asks the volume for each time); false with the Win32 error left.
bool FillWithoutVolume(HANDLE handle, BY_HANDLE_FILE_INFORMATION& info) {
  FILE_BASIC_INFO basic{};
  FILE_STANDARD_INFO standard{};
  if (!::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) ||
      !::GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard)) {
    return false;
  }
  IO_STATUS_BLOCK io{};
  FILE_INTERNAL_INFORMATION internal{};
  const NTSTATUS status =
      ::NtQueryInformationFile(handle, &io, &internal, sizeof internal, FileInternalInformation);
  if (status < 0) {
    ::SetLastError(::RtlNtStatusToDosError(status));
    return false;
  }
  info.dwFileAttributes = basic.FileAttributes;
  info.ftLastWriteTime.dwLowDateTime = static_cast<DWORD>(basic.LastWriteTime.QuadPart);
  info.ftLastWriteTime.dwHighDateTime = static_cast<DWORD>(basic.LastWriteTime.QuadPart >> 32);
  info.nFileSizeLow = static_cast<DWORD>(standard.EndOfFile.QuadPart);
  info.nFileSizeHigh = static_cast<DWORD>(standard.EndOfFile.QuadPart >> 32);
  info.nFileIndexLow = static_cast<DWORD>(internal.IndexNumber.QuadPart);
  info.nFileIndexHigh = static_cast<DWORD>(internal.IndexNumber.QuadPart >> 32);
  return true;
}

// An open entry's status, serial the number of the volume it lies on where known; false with
// the Win32 error left.
bool FillFrom(HANDLE handle, EntryStatus& out, Serial serial = std::nullopt) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (serial) {
    if (!FillWithoutVolume(handle, info)) return false;
    info.dwVolumeSerialNumber = *serial;
  } else if (!::GetFileInformationByHandle(handle, &info)) {
    return false;
  }
  DWORD tag = 0;
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    FILE_ATTRIBUTE_TAG_INFO tag_info{};
    tag = ::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag_info, sizeof tag_info)
              ? tag_info.ReparseTag
              : IO_REPARSE_TAG_SYMLINK;  // a reparse point that does not say is taken as a link
  }
  out.kind = KindOf(info.dwFileAttributes, tag);
  out.device = info.dwVolumeSerialNumber;
  out.inode = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  out.size = (out.kind == EntryKind::kFolder)
                 ? 0
                 : static_cast<std::int64_t>((std::uint64_t{info.nFileSizeHigh} << 32) |
                                             info.nFileSizeLow);
  out.mtime_ns = NanosecondsOf(info.ftLastWriteTime);
  FillAttributes(info.dwFileAttributes, out);
  return true;
}

// What a folder's listing tells of an entry that is no link, as a look would find it but for
// its device and inode, which no listing tells.
EntryStatus StatusOfListed(const WIN32_FIND_DATAW& data) {
  EntryStatus out;
  out.kind = KindOf(data.dwFileAttributes, data.dwReserved0);
  out.size = out.kind == EntryKind::kFolder
                 ? 0
                 : static_cast<std::int64_t>((std::uint64_t{data.nFileSizeHigh} << 32) |
                                             data.nFileSizeLow);
  out.mtime_ns = NanosecondsOf(data.ftLastWriteTime);
  FillAttributes(data.dwFileAttributes, out);
  return out;
}

// The status of an entry the volume may not open (a file another program holds with a lock
// on its attributes, or an access list that denies them), as its folder lists it.
bool FillFromListing(const std::wstring& path, EntryStatus& out) {
  WIN32_FIND_DATAW data;
  HANDLE find = ::FindFirstFileExW(LongPath(path).c_str(), FindExInfoBasic, &data,
                                   FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return false;
  ::FindClose(find);
  out = StatusOfListed(data);
  return true;
}

// An entry itself, a link as a link, opened only to be looked at.
HANDLE OpenToLook(const std::wstring& path, bool follow) {
  return ::CreateFileW(
      LongPath(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
      FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
}

std::wstring ParentOf(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L'\\');
  if (slash == std::wstring::npos) return path;
  if (slash == 2 && path.size() > 3 && path[1] == L':') return path.substr(0, 3);  // D:\ itself
  if (slash < 3) return path;
  return path.substr(0, slash);
}

// A name of its own beside the old file, for the moment the old file is held under two names.
std::wstring HeldName(const std::wstring& folder) {
  thread_local std::mt19937_64 random(std::random_device{}());
  wchar_t name[48];
  std::swprintf(name, 48, L".sumbra-old-%016llx.tmp", static_cast<unsigned long long>(random()));
  return Join(folder, name);
}

}  // namespace

Win32Volume::Win32Volume(const DriveEntry& drive) : links_out_(drive.links_out) {
  root_ = win32::FullHostPath(win32::NameToWide(drive.root));
  host_root_ = win32::WideToName(root_);
  real_root_wide_ = root_;
  Handle root(OpenToLook(root_, /*follow=*/true));
  if (root.valid()) {
    if (auto final_path = win32::FinalPath(root.get())) real_root_wide_ = *final_path;
  }
  real_root_ = win32::WideToName(real_root_wide_);
}

bool Win32Volume::Beneath(const std::wstring& final_path) const {
  const std::wstring& root = real_root_wide_;
  if (final_path.size() < root.size()) return false;
  if (!win32::SameText(std::wstring_view(final_path).substr(0, root.size()), root)) return false;
  return final_path.size() == root.size() || root.back() == L'\\' ||
         final_path[root.size()] == L'\\';
}

VolumeError Win32Volume::OpenAt(const std::wstring& host, std::string shown, VolumeStep step,
                                FolderRef& out) const {
  Handle folder(OpenToLook(host, /*follow=*/true));
  if (!folder.valid()) {
    const DWORD error = ::GetLastError();
    return VolumeError::Of(Missing(error) ? ENOENT : win32::ErrnoOf(error), step);
  }
  // The folder as the host resolved it: where its links led, if anywhere.
  std::wstring final_path = win32::FinalPath(folder.get()).value_or(host);
  // A search or copy opens the same few folders again and again; their volume is asked once.
  BY_HANDLE_FILE_INFORMATION info{};
  const Serial known = KnownSerial(final_path);
  if (known) {
    if (!FillWithoutVolume(folder.get(), info)) return Failed(step);
    info.dwVolumeSerialNumber = *known;
  } else if (::GetFileInformationByHandle(folder.get(), &info)) {
    RememberSerial(final_path, info.dwVolumeSerialNumber);
  } else {
    return Failed(step);
  }
  if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return VolumeError::Of(ENOTDIR, step);
  const bool outside = !Beneath(final_path);
  if (outside && !links_out_) return VolumeError::Of(EXDEV, step);
  out = std::make_shared<const Win32Folder>(std::move(final_path), std::move(shown), outside,
                                            info.dwVolumeSerialNumber);
  return {};
}

std::optional<DWORD> Win32Volume::KnownSerial(const std::wstring& final_path) const {
  std::lock_guard lock(serials_mutex_);
  auto found = serials_.find(final_path);
  if (found == serials_.end()) return std::nullopt;
  return found->second;
}

void Win32Volume::RememberSerial(const std::wstring& final_path, DWORD serial) const {
  std::lock_guard lock(serials_mutex_);
  serials_.emplace(final_path, serial);
}

// Held for the run once opened, as a POSIX drive holds its root descriptor: every path of a
// step is resolved again below it, and a folder or file there whose links lead out is refused
// by its own final path, so nothing is reached through a root swapped since.
VolumeError Win32Volume::Root(FolderRef& out) {
  {
    std::lock_guard lock(root_mutex_);
    if (opened_root_) {
      out = opened_root_;
      return {};
    }
  }
  if (VolumeError error = OpenAt(root_, host_root_, kOpenRoot, out)) return error;
  std::lock_guard lock(root_mutex_);
  if (!opened_root_) opened_root_ = out;
  return {};
}

VolumeError Win32Volume::OpenFolder(const std::vector<std::string>& names, FolderRef& out) {
  std::wstring host = root_;
  std::string shown = host_root_;
  for (const auto& name : names) {
    host = Join(host, win32::NameToWide(name));
    shown = win32::JoinShown(shown, name);
  }
  return OpenAt(host, std::move(shown), kOpenFolder, out);
}

VolumeError Win32Volume::OpenChild(const FolderRef& folder, const std::string& name,
                                   FolderRef& out) {
  const Win32Folder& parent = Of(folder);
  return OpenAt(Join(parent.host, win32::NameToWide(name)), Shown(folder, name), kOpenFolder, out);
}

VolumeError Win32Volume::List(const FolderRef& folder, std::vector<RawEntry>& out) {
  out.clear();
  WIN32_FIND_DATAW data;
  HANDLE find =
      ::FindFirstFileExW(LongPath(Join(Of(folder).host, L"*")).c_str(), FindExInfoBasic, &data,
                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES) return {};
    return VolumeError::Of(Missing(error) ? ENOTDIR : win32::ErrnoOf(error), kList);
  }
  do {
    const std::wstring_view name(data.cFileName);
    if (name == L"." || name == L"..") continue;
    RawEntry entry{win32::WideToName(name), KindOf(data.dwFileAttributes, data.dwReserved0), {}};
    // A reparse point is looked at whatever it is, so a link is followed beneath the drive.
    // Wine shows a POSIX link to a file as that file: such a link is refused when it is
    // opened, by the final path of what was opened.
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      entry.status = StatusOfListed(data);
    }
    out.push_back(std::move(entry));
  } while (::FindNextFileW(find, &data));
  const DWORD error = ::GetLastError();
  ::FindClose(find);
  // A read that stops part way fails whole: a half-read folder never passes for a whole one.
  if (error != ERROR_NO_MORE_FILES) return Failed(kList, ErrorSide::kNone, error);
  return {};
}

VolumeError Win32Volume::Spellings(const FolderRef& folder, const std::string& name,
                                   std::vector<std::string>& out) {
  out.clear();
  // The host finds a name in any case itself; what it finds is kept only when it equals the
  // name but for the case of a to z, as the DOS rules have it (the host also matches short
  // names and case beyond ASCII).
  WIN32_FIND_DATAW data;
  HANDLE find = ::FindFirstFileExW(LongPath(Join(Of(folder).host, win32::NameToWide(name))).c_str(),
                                   FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES) return {};
    return VolumeError::Of(Missing(error) ? ENOTDIR : win32::ErrnoOf(error), kList);
  }
  do {
    std::string found = win32::WideToName(data.cFileName);
    if (win32::EqualButForAsciiCase(found, name)) out.push_back(std::move(found));
  } while (::FindNextFileW(find, &data));
  ::FindClose(find);
  return {};
}

VolumeError Win32Volume::Look(const FolderRef& folder, const std::string& name, EntryStatus& out,
                              bool with_attributes) {
  (void)with_attributes;  // the attributes come with the status
  out = {};
  const std::wstring path = Join(Of(folder).host, win32::NameToWide(name));
  Handle entry(OpenToLook(path, /*follow=*/false));
  if (entry.valid()) {
    if (!FillFrom(entry.get(), out, Of(folder).serial)) return Failed(kLook);
    if (out.kind == EntryKind::kLink) return {};
    if (auto final_path = win32::FinalPath(entry.get())) {
      // A host may follow a link it does not show as one (Wine, a POSIX link): opened as
      // itself, it then lies elsewhere, and is a link all the same, to be followed beneath the
      // drive.
      if (!win32::SameText(*final_path, path)) {
        out.kind = EntryKind::kLink;
      } else if (*final_path != path) {
        // The host found the name in another spelling: as on a host that tells spellings
        // apart, this one is not there, and the layer above asks for the spelling on disk,
        // so a replace keeps the name the file had.
        out = {};
        return VolumeError::Of(ENOENT, kLook);
      }
    }
    return {};
  }
  const DWORD error = ::GetLastError();
  if (Missing(error)) return VolumeError::Of(ENOENT, kLook);
  if (FillFromListing(path, out)) return {};
  return Failed(kLook, ErrorSide::kNone, error);
}

VolumeError Win32Volume::LookThrough(const FolderRef& folder, const std::string& name,
                                     EntryStatus& out) {
  out = {};
  Handle entry(OpenToLook(Join(Of(folder).host, win32::NameToWide(name)), /*follow=*/true));
  if (!entry.valid()) {
    const DWORD error = ::GetLastError();
    return VolumeError::Of(Missing(error) ? ENOENT : win32::ErrnoOf(error), kLook);
  }
  if (!FillFrom(entry.get(), out)) return Failed(kLook);
  return {};
}

VolumeError Win32Volume::Identity(const FolderRef& folder, bool parent, EntryStatus& out) {
  out = {};
  const std::wstring& host = Of(folder).host;
  Handle entry(OpenToLook(parent ? ParentOf(host) : host, /*follow=*/true));
  if (!entry.valid() || !FillFrom(entry.get(), out)) return Failed(kLook);
  return {};
}

VolumeError Win32Volume::Follow(const FolderRef& folder, const std::string& name, VolumeTarget& out,
                                EntryStatus& status) {
  status = {};
  const std::wstring link = Join(Of(folder).host, win32::NameToWide(name));
  Handle target(OpenToLook(link, /*follow=*/true));
  if (!target.valid()) {
    const DWORD error = ::GetLastError();
    if (!Missing(error)) return Failed(kFollow, ErrorSide::kNone, error);
    out = {folder, name};  // a link to nothing: kMissing
    return {};
  }
  std::optional<std::wstring> final_path = win32::FinalPath(target.get());
  if (!final_path) return Failed(kFollow);
  const bool outside = !Beneath(*final_path);
  if (outside && !links_out_) return VolumeError::Of(EXDEV, kFollow);
  if (!FillFrom(target.get(), status)) return Failed(kLook);
  // The target's folder, shown below the drive's folder as mapped when it lies in the drive.
  auto shown_of = [&](const std::wstring& path) {
    if (outside) return win32::WideToName(path);
    std::string shown = host_root_;
    const std::wstring rest = path.substr(std::min(path.size(), real_root_wide_.size()));
    for (const auto& part : win32::SplitHost(rest)) {
      shown = win32::JoinShown(shown, win32::WideToName(part));
    }
    return shown;
  };
  if (!outside && final_path->size() <= real_root_wide_.size()) {
    // A link to the drive's folder itself: the root, named as the root is.
    FolderRef root;
    if (auto error = Root(root)) return error;
    out = {std::move(root), "."};
    return {};
  }
  const std::wstring holder = ParentOf(*final_path);
  const std::wstring leaf = final_path->substr(std::min(final_path->size(), holder.size() + 1));
  // A file lies on the volume of the folder that holds it; a folder may be another's root.
  const Serial holder_serial =
      status.kind == EntryKind::kFile ? Serial(static_cast<DWORD>(status.device)) : std::nullopt;
  out.folder =
      std::make_shared<const Win32Folder>(holder, shown_of(holder), outside, holder_serial);
  out.name = win32::WideToName(leaf);
  return {};
}

VolumeError Win32Volume::OpenRead(const VolumeTarget& at, std::unique_ptr<VolumeFile>& out,
                                  EntryStatus& status) {
  const Win32Folder& folder = Of(at.folder);
  Handle file(::CreateFileW(LongPath(Join(folder.host, win32::NameToWide(at.name))).c_str(),
                            GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.valid()) return Failed(kOpen, ErrorSide::kSource);
  if (::GetFileType(file.get()) != FILE_TYPE_DISK || !FillFrom(file.get(), status, folder.serial) ||
      status.kind != EntryKind::kFile) {
    return VolumeError::Of(EINVAL, kOpen, ErrorSide::kSource);
  }
  // A host that follows a link without saying it is one (Wine's view of a POSIX link) is held
  // to the drive here, on the file as opened.
  if (!folder.outside && !links_out_) {
    if (auto final_path = win32::FinalPath(file.get()); final_path && !Beneath(*final_path)) {
      return VolumeError::Of(EXDEV, kOpen, ErrorSide::kSource);
    }
  }
  out = std::make_unique<Win32File>(file.get(), folder.serial);
  file.release();
  return {};
}

VolumeError Win32Volume::OpenWrite(const VolumeTarget& at, bool create, bool truncate,
                                   std::unique_ptr<VolumeFile>& out, EntryStatus& status) {
  const Win32Folder& folder = Of(at.folder);
  // No sharing: exclusive while it is open, as the DOS call opens it. An existing hidden file
  // is opened and emptied on the handle, where creating over it would be refused.
  Handle file(::CreateFileW(LongPath(Join(folder.host, win32::NameToWide(at.name))).c_str(),
                            GENERIC_WRITE | FILE_READ_ATTRIBUTES, 0, nullptr,
                            create ? OPEN_ALWAYS : OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file.valid()) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_SHARING_VIOLATION) return VolumeError::Of(EBUSY, kLock);
    return VolumeError::Of(Missing(error) ? ENOENT : win32::ErrnoOf(error),
                           create ? kCreate : kOpen);
  }
  if (::GetFileType(file.get()) != FILE_TYPE_DISK || !FillFrom(file.get(), status, folder.serial) ||
      status.kind != EntryKind::kFile) {
    return VolumeError::Of(EINVAL, kOpen);
  }
  if (!folder.outside && !links_out_) {
    if (auto final_path = win32::FinalPath(file.get()); final_path && !Beneath(*final_path)) {
      return VolumeError::Of(EXDEV, kOpen);
    }
  }
  if (truncate) {
    if (!::SetEndOfFile(file.get())) return Failed(kWrite);
    if (!FillFrom(file.get(), status, folder.serial)) return Failed(kLook);
  }
  out = std::make_unique<Win32File>(file.get(), folder.serial);
  file.release();
  return {};
}

VolumeError Win32Volume::CreateTemporary(const FolderRef& folder,
                                         std::unique_ptr<VolumeTemporary>& out) {
  auto temporary = std::make_unique<Win32Temporary>(folder);
  if (!temporary->copy.Create(Of(folder).host)) return Failed(kCreate, ErrorSide::kDestination);
  out = std::move(temporary);
  return {};
}

VolumeError Win32Volume::Read(VolumeFile& from, char* buffer, std::size_t max, std::size_t& moved) {
  DWORD read = 0;
  const auto chunk = static_cast<DWORD>(std::min<std::size_t>(max, 1u << 30));
  if (!::ReadFile(HandleOf(from), buffer, chunk, &read, nullptr)) {
    return Failed(kRead, ErrorSide::kSource);
  }
  moved = read;
  return {};
}

VolumeError Win32Volume::Write(VolumeFile& to, const char* data, std::size_t size) {
  for (std::size_t written = 0; written < size;) {
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(size - written, 1u << 30));
    DWORD n = 0;
    if (!::WriteFile(HandleOf(to), data + written, chunk, &n, nullptr)) {
      return Failed(kWrite, ErrorSide::kDestination);
    }
    if (n == 0) return VolumeError::Of(EIO, kWrite, ErrorSide::kDestination);
    written += n;
  }
  return {};
}

// The host's own copy call takes paths and whole files, not a range of open ones.
VolumeError Win32Volume::CopyRange(VolumeFile& from, VolumeFile& to, std::size_t max,
                                   std::size_t& moved) {
  (void)from;
  (void)to;
  (void)max;
  moved = 0;
  return VolumeError::Of(ENOTSUP, kWrite);
}

VolumeError Win32Volume::Status(VolumeFile& file, EntryStatus& out) {
  out = {};
  if (!FillFrom(HandleOf(file), out, OpenOf(file).serial)) return Failed(kLook);
  return {};
}

VolumeError Win32Volume::SetAttributes(VolumeFile& file, int attr, const std::string& record,
                                       std::uint32_t mode, bool& lost) {
  (void)record;  // the file system keeps the bits itself
  (void)mode;
  lost = false;
  const DWORD wanted = static_cast<DWORD>(attr) & kStoredBits;
  if (auto* temporary = dynamic_cast<Win32Temporary*>(&file)) {
    temporary->attributes = wanted;
    return {};
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(HandleOf(file), &info)) return Failed(kSetAttributes);
  FILE_BASIC_INFO basic{};
  basic.FileAttributes = (info.dwFileAttributes & kHostSettableBits) | wanted;
  if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  if (!::SetFileInformationByHandle(HandleOf(file), FileBasicInfo, &basic, sizeof basic)) {
    return Failed(kSetAttributes, ErrorSide::kDestination);
  }
  return {};
}

VolumeError Win32Volume::SetAttributesAt(const VolumeTarget& at, int attr,
                                         const std::string& record, bool& lost) {
  (void)record;
  lost = false;
  const std::wstring path = LongPath(Join(Of(at.folder).host, win32::NameToWide(at.name)));
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Failed(kSetAttributes);
  DWORD wanted = (attributes & kHostSettableBits) | (static_cast<DWORD>(attr) & kStoredBits);
  if (wanted == 0) wanted = FILE_ATTRIBUTE_NORMAL;
  if (!::SetFileAttributesW(path.c_str(), wanted)) return Failed(kSetAttributes);
  return {};
}

VolumeError Win32Volume::SetTime(VolumeFile& file, std::int64_t mtime_ns) {
  // Through the handle's basic information, which a file marked for deletion (a temporary not
  // yet published) takes too; the zero times stay as they are.
  FILE_BASIC_INFO basic{};
  basic.LastWriteTime = TicksOf(mtime_ns);
  if (!::SetFileInformationByHandle(HandleOf(file), FileBasicInfo, &basic, sizeof basic)) {
    return Failed(kSetTime);
  }
  return {};
}

// Windows gives a new file the owner of the program that makes it; a copy keeps no other.
void Win32Volume::KeepOwner(VolumeFile& file, std::uint32_t owner, std::uint32_t group) {
  (void)file;
  (void)owner;
  (void)group;
}

VolumeError Win32Volume::Flush(VolumeFile& file) {
  if (!::FlushFileBuffers(HandleOf(file))) return Failed(kFlush, ErrorSide::kDestination);
  if (auto* temporary = dynamic_cast<Win32Temporary*>(&file)) temporary->durable = true;
  return {};
}

// A folder's names reach the disk with the rename that gave them: a flushed copy takes its
// name written through, so there is nothing left of the folder to flush.
VolumeError Win32Volume::FlushFolder(const FolderRef& folder) {
  (void)folder;
  return {};
}

// Windows flushes a whole volume only for an administrator, so no one wait can cover many
// copies (FlushesAll): each copy that must be durable was flushed and named on its own.
VolumeError Win32Volume::FlushAll(const FolderRef& folder) {
  (void)folder;
  return VolumeError::Of(ENOTSUP, kFlush, ErrorSide::kDestination);
}

VolumeError Win32Volume::Publish(std::unique_ptr<VolumeTemporary> temporary,
                                 const std::string& name, bool replacing) {
  auto& file = dynamic_cast<Win32Temporary&>(*temporary);
  const std::wstring target = Join(Of(file.folder).host, win32::NameToWide(name));
  if (!file.copy.Publish(target, replacing, file.durable, file.attributes)) {
    const DWORD error = ::GetLastError();
    return VolumeError::Of(win32::ErrnoOf(error), kPublish, ErrorSide::kDestination);
  }
  return {};
}

VolumeError Win32Volume::Rename(const FolderRef& from, const std::string& name, const FolderRef& to,
                                const std::string& new_name) {
  // As a POSIX rename: what has the new name by then is replaced.
  if (!::MoveFileExW(LongPath(Join(Of(from).host, win32::NameToWide(name))).c_str(),
                     LongPath(Join(Of(to).host, win32::NameToWide(new_name))).c_str(),
                     MOVEFILE_REPLACE_EXISTING)) {
    return Failed(kRename);
  }
  return {};
}

VolumeError Win32Volume::Delete(const FolderRef& folder, const std::string& name,
                                const EntryStatus* expected) {
  const std::wstring path = LongPath(Join(Of(folder).host, win32::NameToWide(name)));
  if (expected) {
    // The entry itself, held open without room for a writer while its stamp is compared and it
    // is marked for deletion, so nothing can change it in between; a link put in its place is
    // not the file expected either.
    Handle file(::CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.valid()) {
      const DWORD error = ::GetLastError();
      if (Missing(error)) return VolumeError::Of(ESTALE, kDelete);
      return Failed(kDelete, ErrorSide::kNone, error);
    }
    EntryStatus now;
    if (!FillFrom(file.get(), now, Of(folder).serial)) return Failed(kDelete);
    if (now.device != expected->device || now.inode != expected->inode ||
        now.size != expected->size || now.mtime_ns != expected->mtime_ns) {
      return VolumeError::Of(ESTALE, kDelete);
    }
    FILE_DISPOSITION_INFO disposition{TRUE};  // its one member: delete on the last close
    if (!::SetFileInformationByHandle(file.get(), FileDispositionInfo, &disposition,
                                      sizeof disposition)) {
      return Failed(kDelete);
    }
    return {};
  }
  if (::DeleteFileW(path.c_str())) return {};
  const DWORD error = ::GetLastError();
  // A link to a folder goes as a folder does, the link alone.
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT) && ::RemoveDirectoryW(path.c_str())) {
    return {};
  }
  return Failed(kDelete, ErrorSide::kNone, error);
}

VolumeError Win32Volume::MakeFolder(const FolderRef& folder, const std::string& name) {
  if (!::CreateDirectoryW(LongPath(Join(Of(folder).host, win32::NameToWide(name))).c_str(),
                          nullptr)) {
    return Failed(kMakeFolder);
  }
  return {};
}

VolumeError Win32Volume::RemoveFolder(const FolderRef& folder, const std::string& name) {
  // A link to a folder goes as a link: RemoveDirectoryW never follows one.
  if (!::RemoveDirectoryW(LongPath(Join(Of(folder).host, win32::NameToWide(name))).c_str())) {
    return Failed(kRemoveFolder);
  }
  return {};
}

// The Recycle Bin keeps a file under the name it had, so the user restores it the way Windows
// always does. A replace's old file keeps its name taken until the new one renames over it:
// a second name holds it (a hard link, or a copy where the volume has none) while the bin
// takes the first, and then gives the name back.
VolumeError Win32Volume::Keep(const FolderRef& folder, const std::string& name, KeepHow how,
                              KeptFile& out, std::string& why,
                              const std::function<void(const KeptFile&)>& before) {
  const Win32Folder& holder = Of(folder);
  const std::wstring path = Join(holder.host, win32::NameToWide(name));
  // The bin tells no program where it put a file; the user finds it there by its name.
  out = {"", name};
  if (before) before(out);
  if (how == KeepHow::kMove) {
    if (!win32::Recycle(path, why)) return VolumeError::Of(EIO, kKeep);
    return {};
  }
  std::wstring held;
  DWORD error = ERROR_ALREADY_EXISTS;
  for (int attempt = 0; attempt < 100 && error == ERROR_ALREADY_EXISTS; ++attempt) {
    held = HeldName(holder.host);
    if (::CreateHardLinkW(LongPath(held).c_str(), LongPath(path).c_str(), nullptr) ||
        ::CopyFileW(LongPath(path).c_str(), LongPath(held).c_str(), TRUE)) {
      error = ERROR_SUCCESS;
      break;
    }
    error = ::GetLastError();
  }
  if (error != ERROR_SUCCESS) {
    why = "cannot hold the old file under a second name: " + win32::SystemErrorText(error);
    return VolumeError::Of(win32::ErrnoOf(error), kKeep);
  }
  if (!win32::Recycle(path, why)) {
    ::DeleteFileW(LongPath(held).c_str());
    return VolumeError::Of(EIO, kKeep);
  }
  // The name is free for as long as this takes: a file another program puts there meanwhile
  // keeps it, and the replace fails rather than write over that file.
  if (!::MoveFileExW(LongPath(held).c_str(), LongPath(path).c_str(), 0)) {
    error = ::GetLastError();
    ::DeleteFileW(LongPath(held).c_str());  // the bin has the old file
    why = "cannot give the old file its name back: " + win32::SystemErrorText(error);
    return VolumeError::Of(win32::ErrnoOf(error), kKeep);
  }
  return {};
}

// The bin cannot be asked to give one file back: a kept file stays there for the user.
bool Win32Volume::TakeBack(const KeptFile& kept, KeepHow how, const FolderRef& folder,
                           const std::string& name) {
  (void)kept;
  (void)how;
  (void)folder;
  (void)name;
  return false;
}

std::string Win32Volume::Shown(const FolderRef& folder, const std::string& name) const {
  return name == "." ? folder->shown() : win32::JoinShown(folder->shown(), name);
}

std::unique_ptr<HostVolume> MakeHostVolume(const DriveEntry& drive) {
  return std::make_unique<Win32Volume>(drive);
}

}  // namespace sumbra::platform

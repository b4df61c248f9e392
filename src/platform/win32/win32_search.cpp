// The Win32 backend's directory search: FindFirstFileExW read whole, then the program's own
// wildcard rules, order and notices.
#include "platform/win32/win32_fs_impl.h"

namespace sumbra::platform {

namespace {

// The note for an entry a search leaves out: the host path and why, in the program's words.
// A path with no UTF-8 form (a lone surrogate) is named by its text alone.
NoticeText NotListed(const std::wstring& host_path, const char* why_utf8) {
  NoticeText text;
  text.Words(sjis::Cp932("一覧に出しません: "))
      .Path(WideToUtf8(host_path).value_or(std::string()), HostPathForText(host_path))
      .Words(sjis::Cp932(why_utf8));
  return text;
}

}  // namespace

int Win32Fs::FindFirst(std::string_view pattern, int attr_mask, SearchRec& rec, DosError* error) {
  CallFailure failure(error);
  rec.Handle.reset();
  std::string step = "search " + std::string(pattern);
  if (pattern.size() > kMaxPath) {
    impl_->Fail(ENAMETOOLONG, step, "path longer than 260 bytes");
    return ENAMETOOLONG;
  }
  std::size_t split = sjis::SplitPosition(pattern);
  std::string_view mask = pattern.substr(split);
  if (mask.empty()) {
    impl_->Fail(ENOENT, step, "no name or mask");
    return ENOENT;
  }
  std::string_view folder_text = pattern.substr(0, split);
  auto folder = impl_->Locate(folder_text.empty() ? impl_->current.Text() : folder_text, step, "");
  if (!folder) {
    // A missing folder (an unmapped drive too) is ENOTDIR, never ENOENT: ENOENT is kept for
    // "read, and nothing matches", so no caller takes a missing folder for an empty one.
    if (CallFailure::Current().code == ENOENT) CallFailure::Current().code = ENOTDIR;
    return CallFailure::Current().code;
  }
  if (!folder->exists()) {
    impl_->Fail(ENOTDIR, step, "folder " + folder->dos.Text() + " not found");
    return ENOTDIR;
  }
  if (!folder->is_folder()) {
    impl_->Fail(ENOTDIR, step, folder->dos.Text() + " is not a folder");
    return ENOTDIR;
  }

  // Every entry is read and matched here: the system's own matching differs between
  // versions and also matches generated short names, which the DOS rules never do.
  const bool wildcard_mask = mask.find_first_of("*?<>\"") != std::string_view::npos;
  wildcard::Pattern matcher(mask);
  auto mask_allows = [attr_mask](int attr) {
    return (attr & (kAttrHidden | kAttrSystem | kAttrVolumeId | kAttrDirectory) & ~attr_mask) == 0;
  };
  struct Found {
    SearchEntry entry;
    std::string upper;
  };
  std::vector<Found> found;
  std::vector<SearchEntry> dots;
  WIN32_FIND_DATAW data;
  HANDLE find =
      ::FindFirstFileExW(LongPath(Join(folder->host, L"*")).c_str(), FindExInfoBasic, &data,
                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_NO_MORE_FILES) {
      impl_->Fail(win32::ErrnoOf(error), step, win32::SystemErrorText(error));
      return CallFailure::Current().code;
    }
  } else {
    do {
      std::wstring_view name(data.cFileName);
      const int attr = DosAttr(data.dwFileAttributes);
      SearchEntry entry;
      entry.attr = attr;
      entry.time = packed_time::FromHostTimeClamped(UnixSeconds(data.ftLastWriteTime));
      if (name == L"." || name == L"..") {
        // A folder below a drive's root lists itself and its parent first, as NTFS does.
        entry.name = name == L"." ? "." : "..";
        if (!folder->dos.IsRoot() && matcher.Matches(entry.name) && mask_allows(attr)) {
          dots.push_back(std::move(entry));
        }
        continue;
      }
      auto cp932 = WideNameToCp932(name);
      if (!cp932) {
        if (wildcard_mask) {
          Notice(NoticeKind::kLeftOut, NotListed(Join(folder->host, std::wstring(name)),
                                                 " の名前はShift-JISで表せません"));
        }
        continue;
      }
      if (!IsExpressibleName(*cp932)) {
        if (matcher.Matches(*cp932)) {
          Notice(NoticeKind::kLeftOut, NotListed(Join(folder->host, std::wstring(name)),
                                                 " の名前はDOSのパスで表せません"));
        }
        continue;
      }
      if (!matcher.MatchesEverything() && !matcher.Matches(*cp932)) continue;
      if (!mask_allows(attr)) continue;
      if (!(attr & kAttrDirectory)) {
        entry.size = static_cast<std::int64_t>((std::uint64_t{data.nFileSizeHigh} << 32) |
                                               data.nFileSizeLow);
      }
      entry.name = std::move(*cp932);
      Found item{std::move(entry), {}};
      item.upper = sjis::UpperCase(item.entry.name);
      found.push_back(std::move(item));
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
  }
  // NTFS order: by the upper-cased name, names equal but for case by their own bytes.
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    int c = sjis::Compare(a.upper, b.upper);
    return c != 0 ? c < 0 : sjis::Compare(a.entry.name, b.entry.name) < 0;
  });
  std::sort(dots.begin(), dots.end(),
            [](const SearchEntry& a, const SearchEntry& b) { return a.name < b.name; });

  auto state = std::make_shared<SearchState>();
  state->entries.reserve(found.size() + dots.size());
  for (auto& dot : dots) state->entries.push_back(std::move(dot));
  for (auto& item : found) state->entries.push_back(std::move(item.entry));
  if (state->entries.empty()) {
    impl_->Fail(ENOENT, step, "no entry matches");
    return ENOENT;
  }
  rec.Handle = std::move(state);
  return FindNext(rec);
}

namespace {

// The volume and file index of a folder, links followed; nothing for what is no folder.
std::optional<FolderIdentity> HostFolderIdentity(const std::wstring& host) {
  // Backup semantics open a folder; the handle names the folder a link leads to.
  Handle handle(::CreateFileW(LongPath(host).c_str(), 0,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!handle.valid() || !::GetFileInformationByHandle(handle.get(), &info)) return std::nullopt;
  if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return std::nullopt;
  return FolderIdentity{info.dwVolumeSerialNumber,
                        (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

}  // namespace

int Win32Fs::FindFolders(std::string_view folder_text, std::vector<FolderEntry>& folders,
                         DosError* error) {
  CallFailure failure(error);
  if (int error = DosFs::FindFolders(folder_text, folders)) return error;
  if (folders.empty()) return 0;
  auto folder = impl_->Locate(folder_text, "search " + std::string(folder_text) + "*.*", "");
  if (!folder) return 0;
  for (FolderEntry& entry : folders) {
    auto name = Cp932NameToWide(entry.name);
    if (!name) continue;
    auto identity = HostFolderIdentity(Join(folder->host, *name));
    if (!identity) continue;
    entry.has_identity = true;
    entry.device = identity->device;
    entry.inode = identity->inode;
  }
  return 0;
}

std::optional<FolderIdentity> Win32Fs::FolderIdentityOf(std::string_view path) const {
  auto located = impl_->Locate(path, "find the folder " + std::string(path), "");
  if (!located || !located->exists()) return std::nullopt;
  return HostFolderIdentity(located->host);
}

int Win32Fs::FindNext(SearchRec& rec, DosError* error) {
  CallFailure failure(error);
  if (TakeNextEntry(rec)) return 0;
  impl_->Fail(ENOENT, "search further", "no more entries");
  return ENOENT;
}

void Win32Fs::FindClose(SearchRec& rec) { rec.Handle.reset(); }

}  // namespace sumbra::platform

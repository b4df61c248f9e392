#include "platform/win32/win32_fs.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cwchar>
#include <map>
#include <random>

#include "platform/dos_path.h"
#include "platform/packed_time.h"
#include "platform/sjis.h"
#include "platform/wildcard.h"
#include "platform/win32/windows_api.h"

namespace sumbra::platform {

using win32::Handle;
using win32::Utf8ToWide;
using win32::WideToUtf8;

// One entry of an open search, ready to be copied into the search record.
struct SearchEntry {
  std::int32_t time = 0;
  std::int64_t size = 0;
  int attr = 0;
  std::string name;
};

struct SearchState {
  std::vector<SearchEntry> entries;
  std::size_t next = 0;
};

namespace {

// The attribute bits the DOS file system knows; the others (reparse point, compressed,
// not indexed, ...) are the host's own.
constexpr DWORD kDosBits = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                           FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_ARCHIVE;
// The bits SetFileAttributesW takes that a DOS attribute change must leave as they were.
constexpr DWORD kHostSettableBits =
    FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_TEMPORARY;
constexpr std::int64_t kFileTimeToUnix = 11644473600LL;  // seconds from 1601 to 1970

int DosAttr(DWORD attributes) { return static_cast<int>(attributes & kDosBits); }

std::int64_t UnixSeconds(const FILETIME& time) {
  const auto ticks =
      static_cast<std::int64_t>((std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime);
  std::int64_t seconds = ticks / 10000000;
  return seconds - kFileTimeToUnix;
}

FILETIME FileTimeOf(std::int64_t unix_seconds) {
  const auto ticks = static_cast<std::uint64_t>((unix_seconds + kFileTimeToUnix) * 10000000);
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(ticks);
  time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return time;
}

// A host path shown in a CP932 text: every character with an exact CP932 form as itself,
// every other one as \u and its UTF-16 code, so nothing of the name is lost or mistaken.
std::string HostPathForText(std::wstring_view host) {
  std::string out;
  for (std::size_t i = 0; i < host.size(); ++i) {
    const wchar_t c = host[i];
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
      continue;
    }
    std::size_t length = (c >= 0xD800 && c < 0xDC00 && i + 1 < host.size()) ? 2 : 1;
    std::optional<std::string> cp932;
    if (auto utf8 = WideToUtf8(host.substr(i, length))) cp932 = sjis::FromUtf8(*utf8);
    if (cp932) {
      out += *cp932;
    } else {
      for (std::size_t k = 0; k < length; ++k) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\u%04X", static_cast<unsigned>(host[i + k]));
        out += hex;
      }
    }
    i += length - 1;
  }
  return out;
}

std::optional<std::string> WideNameToCp932(std::wstring_view name) {
  auto utf8 = WideToUtf8(name);
  if (!utf8) return std::nullopt;
  return sjis::FromUtf8(*utf8);
}

std::optional<std::wstring> Cp932NameToWide(std::string_view name) {
  auto utf8 = sjis::ToUtf8(name);
  if (!utf8) return std::nullopt;
  return Utf8ToWide(*utf8);
}

// The form of a full host path every call takes: with the \\?\ prefix, so a mapped folder
// deep in the host's tree is not held to the host's own 260-character limit (the DOS path is
// held to 260 bytes before it gets here) and names are taken exactly as given.
std::wstring LongPath(const std::wstring& host) {
  if (host.rfind(L"\\\\?\\", 0) == 0) return host;
  if (host.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + host.substr(2);
  return L"\\\\?\\" + host;
}

bool SameText(std::wstring_view a, std::wstring_view b) {
  return a.size() == b.size() &&
         ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

std::vector<std::wstring> SplitHost(std::wstring_view path) {
  std::vector<std::wstring> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == L'\\' || path[i] == L'/') {
      if (i > start) parts.emplace_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

std::wstring FullHostPath(const std::wstring& path) {
  DWORD length = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (length == 0) return path;
  std::wstring full(length, L'\0');
  length = ::GetFullPathNameW(path.c_str(), length, full.data(), nullptr);
  full.resize(length);
  while (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/')) full.pop_back();
  return full;
}

std::wstring Join(const std::wstring& folder, const std::wstring& name) {
  if (!folder.empty() && folder.back() == L'\\') return folder + name;
  return folder + L"\\" + name;
}

std::wstring RandomTempName() {
  static std::mt19937_64 random(std::random_device{}());
  wchar_t name[48];
  std::swprintf(name, 48, L".sumbra-copy-%016llx.tmp", static_cast<unsigned long long>(random()));
  return name;
}

// What identifies an open file's content: the volume and file index, size and last write.
std::optional<FileStamp> StampOf(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file, &info)) return std::nullopt;
  FileStamp stamp;
  stamp.device = info.dwVolumeSerialNumber;
  stamp.inode = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  stamp.size =
      static_cast<std::int64_t>((std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow);
  const auto ticks =
      static_cast<std::int64_t>((std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                                info.ftLastWriteTime.dwLowDateTime);
  stamp.mtime_ns = (ticks - kFileTimeToUnix * 10000000) * 100;
  return stamp;
}

// What a progress routine of CopyFileExW needs: the caller's callback.
struct CopyContext {
  const CopyProgress* progress = nullptr;
};

DWORD CALLBACK CopyProgressRoutine(LARGE_INTEGER total, LARGE_INTEGER copied, LARGE_INTEGER,
                                   LARGE_INTEGER, DWORD, DWORD, HANDLE, HANDLE, LPVOID data) {
  auto* context = static_cast<CopyContext*>(data);
  if (context->progress && *context->progress && copied.QuadPart > 0 &&
      !(*context->progress)(
          static_cast<std::uint64_t>(copied.QuadPart),
          static_cast<std::uint64_t>(std::max(total.QuadPart, copied.QuadPart)))) {
    return PROGRESS_CANCEL;
  }
  return PROGRESS_CONTINUE;
}

}  // namespace

struct Win32Fs::Impl {
  std::map<char, std::wstring> drives;  // full host folder of each letter
  DosPath current;
  int last_error = 0;
  std::string last_error_text;
  ErrorSide last_error_side = ErrorSide::kNone;
  std::map<int, HANDLE> open_files;
  int next_handle = 1;

  bool Fail(int error, const std::string& step, const std::string& reason) {
    last_error_side = ErrorSide::kNone;
    last_error = error;
    last_error_text = "cannot " + step + ": " + reason;
    return false;
  }
  bool FailOn(ErrorSide side, int error, const std::string& step, const std::string& reason) {
    Fail(error, step, reason);
    last_error_side = side;
    return false;
  }
  // The failure of the Win32 call just made, in the system's words.
  bool FailWithLastError(const std::string& step) {
    const DWORD error = ::GetLastError();
    return Fail(win32::ErrnoOf(error), step, win32::SystemErrorText(error));
  }

  // What a DOS path names on the host.
  struct Located {
    DosPath dos;
    std::wstring host;  // the full host path, without the \\?\ prefix
    std::wstring folder;
    DWORD attributes = INVALID_FILE_ATTRIBUTES;  // INVALID_FILE_ATTRIBUTES: missing
    bool exists() const { return attributes != INVALID_FILE_ATTRIBUTES; }
    bool is_folder() const { return exists() && (attributes & FILE_ATTRIBUTE_DIRECTORY); }
  };

  // Resolves a DOS path; the host resolves the case of each name itself. The folders on the
  // way must exist (unless missing_folders_ok); the leaf may be missing.
  std::optional<Located> Locate(std::string_view text, const std::string& step,
                                const std::string& role, bool missing_folders_ok = false) {
    DosPathResult parsed = ParseDosPath(text, current);
    if (!parsed.ok) {
      Fail(parsed.error, step, role + parsed.reason);
      return std::nullopt;
    }
    Located located;
    located.dos = parsed.path;
    auto drive = drives.find(located.dos.drive);
    if (drive == drives.end()) {
      Fail(ENOENT, step, std::string("no drive ") + located.dos.drive + ":");
      return std::nullopt;
    }
    std::wstring host = drive->second;
    const auto& names = located.dos.names;
    for (std::size_t i = 0; i < names.size(); ++i) {
      DosPath upto = located.dos;
      upto.names.resize(i + 1);
      auto wide = Cp932NameToWide(names[i]);
      if (!wide) {
        Fail(EILSEQ, step, role + upto.Text() + " has no host name");
        return std::nullopt;
      }
      if (i + 1 == names.size()) located.folder = host;
      host = Join(host, *wide);
      if (i + 1 < names.size() && !missing_folders_ok) {
        DWORD attributes = ::GetFileAttributesW(LongPath(host).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
          Fail(ENOTDIR, step, role + "folder " + upto.Text() + " not found");
          return std::nullopt;
        }
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
          Fail(ENOTDIR, step, role + upto.Text() + " is not a folder");
          return std::nullopt;
        }
      }
    }
    if (located.dos.IsRoot()) {
      host = Join(host, L"");
      located.folder = host;
    }
    located.host = host;
    located.attributes = ::GetFileAttributesW(LongPath(host).c_str());
    return located;
  }

  // The name an existing entry has on disk, so a replace keeps the spelling it had.
  std::wstring StoredSpelling(const Located& located) {
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileExW(LongPath(located.host).c_str(), FindExInfoBasic, &data,
                                     FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE) return located.host;
    ::FindClose(find);
    return Join(located.folder, data.cFileName);
  }
};

Win32Fs::Win32Fs(DriveMap drives) : impl_(std::make_unique<Impl>()) {
  for (auto& [letter, root] : drives) {
    char upper = (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 'a' + 'A') : letter;
    if (upper < 'A' || upper > 'Z') continue;
    auto wide = Utf8ToWide(root);
    if (!wide || wide->empty()) continue;
    std::wstring full = FullHostPath(*wide);
    if (full.size() == 3 && full[1] == L':') full.pop_back();  // C:\ is kept as C:
    impl_->drives[upper] = full;
  }
  // Start in the process's own folder when a drive holds it, else at the first drive's root.
  impl_->current.drive = impl_->drives.empty() ? 'C' : impl_->drives.begin()->first;
  wchar_t here[32768];
  DWORD length = ::GetCurrentDirectoryW(32768, here);
  if (length > 0 && length < 32768) {
    if (auto utf8 = WideToUtf8(std::wstring_view(here, length))) {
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

int Win32Fs::FindFirst(std::string_view pattern, int attr_mask, SearchRec& rec) {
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
  if (!folder) return impl_->last_error;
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
      return impl_->last_error;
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
          Notice(NoticeKind::kLeftOut, sjis::Cp932("一覧に出しません: ") +
                                           HostPathForText(Join(folder->host, std::wstring(name))) +
                                           sjis::Cp932(" の名前はShift-JISで表せません"));
        }
        continue;
      }
      if (!IsExpressibleName(*cp932)) {
        if (matcher.Matches(*cp932)) {
          Notice(NoticeKind::kLeftOut, sjis::Cp932("一覧に出しません: ") +
                                           HostPathForText(Join(folder->host, std::wstring(name))) +
                                           sjis::Cp932(" の名前はDOSのパスで表せません"));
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

int Win32Fs::FindFolders(std::string_view folder_text, std::vector<FolderEntry>& folders) {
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

int Win32Fs::FindNext(SearchRec& rec) {
  if (!rec.Handle || rec.Handle->next >= rec.Handle->entries.size()) {
    impl_->Fail(ENOENT, "search further", "no more entries");
    return ENOENT;
  }
  const SearchEntry& entry = rec.Handle->entries[rec.Handle->next++];
  rec.Time = entry.time;
  rec.Size = entry.size;
  rec.Attr = entry.attr;
  rec.Name = entry.name;
  return 0;
}

void Win32Fs::FindClose(SearchRec& rec) { rec.Handle.reset(); }

int Win32Fs::FileGetAttr(std::string_view path) {
  std::string step = "read the attributes of " + std::string(path);
  auto located = impl_->Locate(path, step, "");
  if (!located) return -1;
  if (!located->exists()) {
    impl_->Fail(ENOENT, step, "not found");
    return -1;
  }
  return DosAttr(located->attributes);
}

bool Win32Fs::FileSetAttr(std::string_view path, int attr) {
  std::string step = "set the attributes of " + std::string(path);
  auto located = impl_->Locate(path, step, "");
  if (!located) return false;
  if (!located->exists()) return impl_->Fail(ENOENT, step, "not found");
  constexpr DWORD kStored = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                            FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
  DWORD wanted = (located->attributes & kHostSettableBits) | (static_cast<DWORD>(attr) & kStored);
  if (wanted == 0) wanted = FILE_ATTRIBUTE_NORMAL;
  if (!::SetFileAttributesW(LongPath(located->host).c_str(), wanted)) {
    return impl_->FailWithLastError(step);
  }
  return true;
}

bool Win32Fs::CopyFile(std::string_view source, std::string_view destination,
                       const CopyProgress& progress, CopyDurability durability,
                       FileStamp* copied_source) {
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
    return impl_->FailOn(ErrorSide::kDestination, EINVAL, step, "the destination is a link");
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
      return impl_->Fail(EINVAL, step, "source and destination are the same file");
    }
    const DWORD dst = to->attributes;
    const DWORD src = from->attributes;
    if (dst & FILE_ATTRIBUTE_READONLY) {
      return impl_->FailOn(ErrorSide::kDestination, EACCES, step, "read-only destination");
    }
    if ((dst & FILE_ATTRIBUTE_HIDDEN) && !(src & FILE_ATTRIBUTE_HIDDEN)) {
      return impl_->FailOn(ErrorSide::kDestination, EACCES, step, "hidden destination");
    }
    if ((dst & FILE_ATTRIBUTE_SYSTEM) && !(src & FILE_ATTRIBUTE_SYSTEM)) {
      return impl_->FailOn(ErrorSide::kDestination, EACCES, step, "system destination");
    }
    target = impl_->StoredSpelling(*to);
  }

  // The copy is written under a name of its own beside the destination and takes the
  // destination's name in one step, so an interrupted copy never leaves a truncated file.
  std::wstring temp;
  CopyContext context{&progress};
  bool copied = false;
  for (int attempt = 0; attempt < 100 && !copied; ++attempt) {
    temp = Join(to->folder, RandomTempName());
    copied = ::CopyFileExW(LongPath(from->host).c_str(), LongPath(temp).c_str(),
                           CopyProgressRoutine, &context, nullptr, COPY_FILE_FAIL_IF_EXISTS);
    if (!copied && ::GetLastError() != ERROR_FILE_EXISTS) break;
  }
  auto discard = [&temp] {
    ::SetFileAttributesW(LongPath(temp).c_str(), FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileW(LongPath(temp).c_str());
  };
  if (!copied) {
    const DWORD error = ::GetLastError();
    discard();
    if (error == ERROR_REQUEST_ABORTED) {
      return impl_->Fail(ECANCELED, step, "abandoned while it was copied");
    }
    return impl_->Fail(win32::ErrnoOf(error), step, win32::SystemErrorText(error));
  }
  // A source written while it was copied gives a copy of neither its old nor its new content.
  const std::optional<FileStamp> after = StampOf(in.get());
  if (!before || !after || *before != *after) {
    discard();
    return impl_->FailOn(ErrorSide::kSource, ESTALE, step,
                         "the source changed while it was copied");
  }
  const bool durable = durability == CopyDurability::kDurable;
  if (durable) {
    // The content first, while the old destination still stands: a flush that fails leaves
    // it as it was. The copy still has the source's attributes, so clear read-only to open it.
    ::SetFileAttributesW(LongPath(temp).c_str(), FILE_ATTRIBUTE_NORMAL);
    Handle written(::CreateFileW(LongPath(temp).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!written.valid() || !::FlushFileBuffers(written.get())) {
      const DWORD error = ::GetLastError();
      written.reset();
      discard();
      return impl_->Fail(win32::ErrnoOf(error), step,
                         "cannot flush the copy: " + win32::SystemErrorText(error));
    }
  }
  // The copy's attributes are the source's read-only, hidden and system bits, and archive,
  // since it was just written.
  const DWORD attributes = (from->attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                                FILE_ATTRIBUTE_SYSTEM)) |
                           FILE_ATTRIBUTE_ARCHIVE;
  if (!::SetFileAttributesW(LongPath(temp).c_str(), attributes)) {
    const DWORD error = ::GetLastError();
    discard();
    return impl_->Fail(win32::ErrnoOf(error), step, win32::SystemErrorText(error));
  }
  // A new file takes only a free name: one that appeared meanwhile is never overwritten.
  DWORD flags =
      (replacing ? MOVEFILE_REPLACE_EXISTING : 0) | (durable ? MOVEFILE_WRITE_THROUGH : 0);
  if (!::MoveFileExW(LongPath(temp).c_str(), LongPath(target).c_str(), flags)) {
    const DWORD error = ::GetLastError();
    discard();
    return impl_->FailOn(ErrorSide::kDestination, win32::ErrnoOf(error), step,
                         win32::SystemErrorText(error));
  }
  if (copied_source) *copied_source = *before;
  return true;
}

bool Win32Fs::DeleteFile(std::string_view path, const FileStamp* expected) {
  std::string step = "delete " + std::string(path);
  auto located = impl_->Locate(path, step, "");
  if (!located) return false;
  if (!located->exists()) return impl_->Fail(ENOENT, step, "not found");
  if (located->dos.IsRoot() || located->is_folder()) {
    return impl_->Fail(EISDIR, step, "it is a folder");
  }
  if (located->attributes & FILE_ATTRIBUTE_READONLY) {
    return impl_->Fail(EACCES, step, "read-only file");
  }
  if (expected) {
    // The file is held open, without room for a writer, while its stamp is compared and it
    // is marked for deletion, so nothing can change it in between.
    Handle file(::CreateFileW(LongPath(located->host).c_str(), DELETE | FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.valid()) return impl_->FailWithLastError(step);
    const std::optional<FileStamp> now = StampOf(file.get());
    if (!now || *now != *expected) {
      return impl_->Fail(ESTALE, step, "it changed after it was copied");
    }
    FILE_DISPOSITION_INFO disposition{TRUE};  // its one member: delete on the last close
    if (!::SetFileInformationByHandle(file.get(), FileDispositionInfo, &disposition,
                                      sizeof disposition)) {
      return impl_->FailWithLastError(step);
    }
    return true;
  }
  if (!::DeleteFileW(LongPath(located->host).c_str())) return impl_->FailWithLastError(step);
  return true;
}

bool Win32Fs::CreateDir(std::string_view path) {
  std::string step = "create the folder " + std::string(path);
  auto located = impl_->Locate(path, step, "");
  if (!located) {
    if (impl_->last_error == ENOTDIR) impl_->Fail(ENOENT, step, "parent folder missing");
    return false;
  }
  if (located->exists()) return impl_->Fail(EEXIST, step, "the name exists");
  if (!::CreateDirectoryW(LongPath(located->host).c_str(), nullptr)) {
    return impl_->FailWithLastError(step);
  }
  return true;
}

bool Win32Fs::RemoveDir(std::string_view path) {
  std::string step = "remove the folder " + std::string(path);
  auto located = impl_->Locate(path, step, "");
  if (!located) return false;
  if (!located->exists()) return impl_->Fail(ENOENT, step, "not found");
  if (located->dos.IsRoot()) return impl_->Fail(EBUSY, step, "it is a drive's root");
  if (!located->is_folder()) return impl_->Fail(ENOTDIR, step, "not a folder");
  // A link to a folder goes as a link (RemoveDirectoryW never follows one).
  const bool link = located->attributes & FILE_ATTRIBUTE_REPARSE_POINT;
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

bool Win32Fs::SetCurrentDir(std::string_view path) {
  // The current folder is this object's, not the process's: a drive letter here is a mapped
  // host folder, which the process's own current folder cannot name.
  std::string step = "change to " + std::string(path);
  auto located = impl_->Locate(path, step, "");
  if (!located) return false;
  if (!located->exists()) return impl_->Fail(ENOENT, step, "not found");
  if (!located->is_folder()) return impl_->Fail(ENOTDIR, step, "not a folder");
  impl_->current = located->dos;
  return true;
}

std::string Win32Fs::GetCurrentDir() const { return impl_->current.Text(); }

int Win32Fs::FileOpenWrite(std::string_view path) {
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
    const DWORD error = ::GetLastError();
    if (error == ERROR_SHARING_VIOLATION) {
      impl_->Fail(EBUSY, step, "the file is in use");
    } else {
      impl_->Fail(win32::ErrnoOf(error), step, win32::SystemErrorText(error));
    }
    return -1;
  }
  if (::GetFileType(file) != FILE_TYPE_DISK) {
    ::CloseHandle(file);
    impl_->Fail(EINVAL, step, "not a file");
    return -1;
  }
  const int id = impl_->next_handle++;
  impl_->open_files[id] = file;
  return id;
}

int Win32Fs::FileCreate(std::string_view path) {
  std::string step = "create " + std::string(path);
  auto located = impl_->Locate(path, step, "");
  if (!located) return -1;
  if (located->is_folder()) {
    impl_->Fail(EISDIR, step, "it is a folder");
    return -1;
  }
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
  if (!::SetEndOfFile(file)) {
    const DWORD error = ::GetLastError();
    ::CloseHandle(file);
    impl_->Fail(win32::ErrnoOf(error), step, win32::SystemErrorText(error));
    return -1;
  }
  const int id = impl_->next_handle++;
  impl_->open_files[id] = file;
  return id;
}

bool Win32Fs::FileSetDate(int handle, std::int32_t packed) {
  std::string step = "set the date of an open file";
  auto parts = packed_time::Unpack(packed);
  auto again = packed_time::Pack(parts);
  if (!again || *again != packed) return impl_->Fail(EINVAL, step, "not a valid packed date");
  auto file = impl_->open_files.find(handle);
  if (file == impl_->open_files.end()) return impl_->Fail(EBADF, step, "no such open file");
  FILETIME time = FileTimeOf(packed_time::ToHostTime(packed));
  if (!::SetFileTime(file->second, nullptr, nullptr, &time)) return impl_->FailWithLastError(step);
  return true;
}

void Win32Fs::FileClose(int handle) {
  auto file = impl_->open_files.find(handle);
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

std::optional<std::string> Win32Fs::DosPathOf(std::string_view host_path) const {
  auto wide = Utf8ToWide(host_path);
  if (!wide || wide->empty()) return std::nullopt;
  auto path = SplitHost(FullHostPath(*wide));
  const std::pair<const char, std::wstring>* best = nullptr;
  std::size_t best_length = 0;
  for (const auto& drive : impl_->drives) {
    auto root = SplitHost(drive.second);
    if (root.size() > path.size()) continue;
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
    if (!cp932 || !IsExpressibleName(*cp932)) return std::nullopt;
    dos.names.push_back(*cp932);
  }
  std::string text = dos.Text();
  if (text.size() > kMaxPath) return std::nullopt;
  return text;
}

std::vector<char> Win32Fs::Drives() const {
  std::vector<char> letters;
  for (const auto& drive : impl_->drives) letters.push_back(drive.first);
  return letters;
}

int Win32Fs::LastError() const { return impl_->last_error; }

std::string Win32Fs::LastErrorText() const { return impl_->last_error_text; }

ErrorSide Win32Fs::LastErrorSide() const { return impl_->last_error_side; }

}  // namespace sumbra::platform

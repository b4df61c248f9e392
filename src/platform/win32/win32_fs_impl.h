// The Win32 backend's private parts: host helpers and the state behind Win32Fs, shared by
// its files for the search, the copy and the small operations.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cwchar>
#include <map>
#include <vector>

#include "platform/call_failure.h"
#include "platform/cause_words.h"
#include "platform/dos_path.h"
#include "platform/error_reason.h"
#include "platform/packed_time.h"
#include "platform/search_state.h"
#include "platform/sjis.h"
#include "platform/wildcard.h"
#include "platform/win32/pending_copy.h"
#include "platform/win32/recycle_bin.h"
#include "platform/win32/win32_fs.h"
#include "platform/win32/windows_api.h"

namespace sumbra::platform {

using win32::Handle;
using win32::LongPath;
using win32::Utf8ToWide;
using win32::WideToUtf8;

// The attribute bits the DOS file system knows; the others (reparse point, compressed,
// not indexed, ...) are the host's own.
constexpr DWORD kDosBits = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                           FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_ARCHIVE;
// The bits SetFileAttributesW takes that a DOS attribute change must leave as they were.
constexpr DWORD kHostSettableBits =
    FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_TEMPORARY;
constexpr std::size_t kCopyChunk = 8u << 20;             // progress is reported between chunks
constexpr std::int64_t kFileTimeToUnix = 11644473600LL;  // seconds from 1601 to 1970

inline int DosAttr(DWORD attributes) { return static_cast<int>(attributes & kDosBits); }

inline std::int64_t UnixSeconds(const FILETIME& time) {
  const auto ticks =
      static_cast<std::int64_t>((std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime);
  std::int64_t seconds = ticks / 10000000;
  return seconds - kFileTimeToUnix;
}

inline FILETIME FileTimeOf(std::int64_t unix_seconds) {
  const auto ticks = static_cast<std::uint64_t>((unix_seconds + kFileTimeToUnix) * 10000000);
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(ticks);
  time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return time;
}

// A host path shown in a CP932 text: every character with an exact CP932 form as itself,
// every other one as \u and its UTF-16 code, so nothing of the name is lost or mistaken.
inline std::string HostPathForText(std::wstring_view host) {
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

inline std::optional<std::string> WideNameToCp932(std::wstring_view name) {
  auto utf8 = WideToUtf8(name);
  if (!utf8) return std::nullopt;
  return sjis::FromUtf8(*utf8);
}

inline std::optional<std::wstring> Cp932NameToWide(std::string_view name) {
  auto utf8 = sjis::ToUtf8(name);
  if (!utf8) return std::nullopt;
  return Utf8ToWide(*utf8);
}

inline bool SameText(std::wstring_view a, std::wstring_view b) {
  return a.size() == b.size() &&
         ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

inline std::vector<std::wstring> SplitHost(std::wstring_view path) {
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

inline std::wstring FullHostPath(const std::wstring& path) {
  DWORD length = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (length == 0) return path;
  std::wstring full(length, L'\0');
  length = ::GetFullPathNameW(path.c_str(), length, full.data(), nullptr);
  full.resize(length);
  while (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/')) full.pop_back();
  return full;
}

inline std::wstring Join(const std::wstring& folder, const std::wstring& name) {
  if (!folder.empty() && folder.back() == L'\\') return folder + name;
  return folder + L"\\" + name;
}

// What identifies an open file's content: the volume and file index, size and last write.
inline std::optional<FileStamp> StampOf(HANDLE file) {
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

struct Win32Fs::Impl {
  std::map<char, std::wstring> drives;  // full host folder of each letter
  DosPath current;
  std::map<int, HANDLE> open_files;
  int next_handle = 1;
  bool keep_old = false;  // a real run's replaced and deleted files go to the Recycle Bin

  // Records into the error of the DOS call it runs in (CallFailure), and returns false.
  bool Fail(int error, const std::string& step, const std::string& reason) {
    CallFailure::Current() = {error, step, "cannot " + step + ": " + reason, "", ErrorSide::kNone};
    return false;
  }
  // A failure on one file of the call, told to the user in the words of the cause table when
  // given (UTF-8), else by the errno value.
  bool FailOn(ErrorSide side, int error, const std::string& step, const std::string& reason,
              const char* user_words = nullptr) {
    Fail(error, step, reason);
    DosError& failure = CallFailure::Current();
    failure.side = side;
    if (user_words) failure.words = sjis::Cp932(user_words);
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

}  // namespace sumbra::platform

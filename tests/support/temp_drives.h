// A fresh temporary folder per test with two drive letters, S: and D:, mapped to its
// subfolders src and dst, so tests use DOS paths such as S:\A.TXT on real files.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/host_fs.h"
#ifdef _WIN32
#include "platform/win32/windows_api.h"  // without the macros that rename DosFs calls
#endif

namespace sumbra::testing {

class TempDrives {
 public:
  TempDrives() {
    // A new folder of our own: create_directory fails on a name that exists, so two tests
    // never share one.
    std::random_device random;
    for (int attempt = 0;; ++attempt) {
      root_ = std::filesystem::temp_directory_path() /
              ("sumbra-test-" + std::to_string(random()) + std::to_string(random()));
      if (std::filesystem::create_directory(root_)) break;
      if (attempt == 100) throw std::runtime_error("cannot create a temporary folder");
    }
    std::filesystem::create_directories(root_ / "src");
    std::filesystem::create_directories(root_ / "dst");
  }
  ~TempDrives() {
    std::error_code ec;
    // Give back write bits first so read-only files and folders do not stop the clean-up
    // when the tests run as an ordinary user.
    for (auto it = std::filesystem::recursive_directory_iterator(root_, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      // A link is left alone: chmod would follow it out of the test folder.
      if (it->is_symlink(ec)) continue;
      std::filesystem::permissions(
          it->path(),
          it->is_directory(ec) ? std::filesystem::perms(0755) : std::filesystem::perms(0644), ec);
    }
    std::filesystem::remove_all(root_, ec);
  }
  TempDrives(const TempDrives&) = delete;
  TempDrives& operator=(const TempDrives&) = delete;

  const std::filesystem::path& Root() const { return root_; }
  std::filesystem::path Src() const { return root_ / "src"; }
  std::filesystem::path Dst() const { return root_ / "dst"; }

  platform::DriveMap Drives() const {
    return {{'S', HostText(Src())}, {'D', HostText(Dst())}, {'T', HostText(root_)}};
  }
  // A host path as the platform layer takes it: UTF-8 on every host.
  static std::string HostText(const std::filesystem::path& path) {
    auto text = path.u8string();
    return std::string(text.begin(), text.end());
  }

  // A host name or relative path from UTF-8. A path made from a narrow string takes the
  // ANSI code page on Windows, which would garble every Japanese name.
  static std::filesystem::path U8(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
  }
  // The form of a host path the host's calls take even past its 260-character limit: on
  // Windows with the \\?\ prefix (a longer path without it may name another folder there),
  // elsewhere as it is. Shorter paths stay as they are.
  static std::filesystem::path Long(const std::filesystem::path& path) {
#ifdef _WIN32
    std::wstring text = std::filesystem::absolute(path).make_preferred().native();
    if (text.size() >= 240 && text.rfind(L"\\\\?\\", 0) != 0) return L"\\\\?\\" + text;
#endif
    return path;
  }

  // True for a folder with no entries. The run-time's own folder listing cannot be trusted
  // past the 260-character limit on Windows (it lists the process's folder instead), so
  // there the system is asked directly.
  static bool IsEmptyFolder(const std::filesystem::path& folder) {
#ifdef _WIN32
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileW((Long(folder) / L"*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return false;
    bool empty = true;
    do {
      const std::wstring_view name(data.cFileName);
      if (name != L"." && name != L"..") empty = false;
    } while (empty && ::FindNextFileW(find, &data));
    ::FindClose(find);
    return empty;
#else
    return std::filesystem::is_empty(folder);
#endif
  }

  // Writes a host file (parents created) and, when given, its last-write time.
  static void Write(const std::filesystem::path& path, const std::string& content,
                    long long mtime_unix = -1) {
    std::filesystem::create_directories(Long(path.parent_path()));
    std::ofstream(Long(path), std::ios::binary) << content;
    if (mtime_unix >= 0) SetMTime(path, mtime_unix);
  }
  static std::string Read(const std::filesystem::path& path) {
    std::ifstream in(Long(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Last-write times in whole seconds since 1970, the host's file clock converted.
  static long long MTime(const std::filesystem::path& path) {
    std::error_code ec;
    auto time = std::filesystem::last_write_time(path, ec);
    if (ec) return -1;
    auto system = std::filesystem::file_time_type::clock::to_sys(time);
    return std::chrono::floor<std::chrono::seconds>(system.time_since_epoch()).count();
  }
  static void SetMTime(const std::filesystem::path& path, long long mtime_unix) {
    auto system = std::chrono::system_clock::time_point(std::chrono::seconds(mtime_unix));
    std::error_code ec;
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::from_sys(system),
                                     ec);
  }

 private:
  std::filesystem::path root_;
};

}  // namespace sumbra::testing

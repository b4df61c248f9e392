// A fresh temporary folder per test with two drive letters, S: and D:, mapped to its
// subfolders src and dst, so tests use DOS paths such as S:\A.TXT on real files.
#pragma once

#include <sys/stat.h>
#include <sys/time.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "platform/posix_fs.h"

namespace sumbra::testing {

class TempDrives {
 public:
  TempDrives() {
    std::string templ = (std::filesystem::temp_directory_path() / "sumbra-test-XXXXXX").string();
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    root_ = templ;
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
      ::chmod(it->path().c_str(), it->is_directory(ec) ? 0755 : 0644);
    }
    std::filesystem::remove_all(root_, ec);
  }
  TempDrives(const TempDrives&) = delete;
  TempDrives& operator=(const TempDrives&) = delete;

  const std::filesystem::path& Root() const { return root_; }
  std::filesystem::path Src() const { return root_ / "src"; }
  std::filesystem::path Dst() const { return root_ / "dst"; }

  platform::DriveMap Drives() const {
    return {{'S', Src().string()}, {'D', Dst().string()}, {'T', root_.string()}};
  }

  // Writes a host file (parents created) and, when given, its last-write time.
  static void Write(const std::filesystem::path& path, const std::string& content,
                    long long mtime_unix = -1) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
    if (mtime_unix >= 0) {
      struct timeval times[2] = {{static_cast<time_t>(mtime_unix), 0},
                                 {static_cast<time_t>(mtime_unix), 0}};
      ::utimes(path.c_str(), times);
    }
  }
  static std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static long long MTime(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return -1;
    return st.st_mtim.tv_sec;
  }

 private:
  std::filesystem::path root_;
};

}  // namespace sumbra::testing

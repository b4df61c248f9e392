// A copy of a program in a folder of its own that every user may enter, for a test that runs
// the program as another user: the build tree may lie where only its owner can go (a checkout
// in root's home, mode 700), and exec would fail there before the program ran at all. The
// programs link no library of the build tree (the core is a static library and no RPATH is
// set), so the file alone is all a copy needs.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace sumbra::testing {

class ReachableCopy {
 public:
  explicit ReachableCopy(const std::filesystem::path& program) {
    std::string folder =
        (std::filesystem::temp_directory_path() / "sumbra-program-XXXXXX").string();
    if (!::mkdtemp(folder.data())) throw std::runtime_error("cannot create a folder for a copy");
    folder_ = folder;
    // mkdtemp makes the folder for its owner alone.
    if (::chmod(folder_.c_str(), 0755) != 0) throw std::runtime_error("cannot open " + folder);
    path_ = folder_ / program.filename();
    std::filesystem::copy_file(program, path_);
    std::filesystem::permissions(path_, std::filesystem::perms(0755));
  }
  ~ReachableCopy() {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  ReachableCopy(const ReachableCopy&) = delete;
  ReachableCopy& operator=(const ReachableCopy&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path folder_;
  std::filesystem::path path_;
};

}  // namespace sumbra::testing

// Every test program runs with data and state folders of its own, made fresh in the temporary
// folder and removed at its end: what a real run keeps goes to the trash there, its journal to
// the state folder, and neither may ever land in the home of whoever runs the tests. The
// programs it starts inherit them. The Windows build keeps no journal, and its Recycle Bin is
// Wine's trash in the home scripts/test-windows.sh makes for the run: nothing to move aside.
#ifndef _WIN32
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

class IsolatedHome {
 public:
  IsolatedHome() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base == '/' ? base : "/tmp") + "/sumbra-test-data-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("cannot make a home for the tests");
      std::abort();
    }
    root_ = pattern;
    ::setenv("XDG_DATA_HOME", (root_ + "/.local/share").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (root_ + "/.local/state").c_str(), 1);
  }
  ~IsolatedHome() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  IsolatedHome(const IsolatedHome&) = delete;
  IsolatedHome& operator=(const IsolatedHome&) = delete;

 private:
  std::string root_;
};

const IsolatedHome kIsolatedHome;

}  // namespace
#endif  // _WIN32

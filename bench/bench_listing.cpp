// The folder listing over one large folder: the time of DirectoryDisp in each sort order
// beside the time of `find` printing the same files' sizes and times, the floor for reading
// the folder at all. Usage: bench_listing [FILES] (default 50000).
#include <sys/time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dos/dos_layer.h"
#include "results/directory_disp.h"
#include "state/session.h"

namespace {

class QuietHost : public sumbra::Host {
 public:
  sumbra::ReadOnlyAnswer AskReadOnly(const std::string&) override {
    return sumbra::ReadOnlyAnswer::Cancel;
  }
  bool Confirm(const std::string&) override { return false; }
  void Inform(const std::string&) override {}
  void Error(const std::string&) override {}
  void ProcessMessages() override {}
  std::string MaskText() const override { return "*.*"; }
  void Notice(const std::string&) override {}
};

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int files = argc > 1 ? std::atoi(argv[1]) : 50000;
  std::string templ = (std::filesystem::temp_directory_path() / "sumbra-bench-XXXXXX").string();
  if (!mkdtemp(templ.data())) return 2;
  const std::filesystem::path root = templ;

  // Sizes and times vary so that every sort order has real work to do.
  for (int i = 0; i < files; ++i) {
    const std::filesystem::path path = root / ("file" + std::to_string(i * 7919 % files) + ".dat");
    std::ofstream(path, std::ios::binary) << std::string(i % 97, 'x');
    const time_t mtime = 946684800 + static_cast<time_t>(i % 5000) * 3600;
    struct timeval times[2] = {{mtime, 0}, {mtime, 0}};
    ::utimes(path.c_str(), times);
  }

  const std::string find_command =
      "find '" + root.string() + "' -maxdepth 1 -type f -printf '%s %T@\\n' > /dev/null";
  auto start = std::chrono::steady_clock::now();
  if (std::system(find_command.c_str()) != 0) return 2;
  const double floor = Seconds(start);
  std::printf("%d files; find: %.3f s\n", files, floor);

  sumbra::platform::DosLayer fs({{'B', root.string()}});
  QuietHost host;
  sumbra::Session session(fs, host);
  const char* orders[] = {"name", "date", "size", "attributes"};
  for (int order = 0; order < 4; ++order) {
    session.state.SortOrder = order;
    start = std::chrono::steady_clock::now();
    sumbra::DirectoryDisp(session, "B:\\");
    const double took = Seconds(start);
    std::printf("listing by %-10s %.3f s  (%.2fx find), %d rows\n", orders[order], took,
                took / floor, session.state.ResultRow - 1);
  }

  std::filesystem::remove_all(root);
  return 0;
}

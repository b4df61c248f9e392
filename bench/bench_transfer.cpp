// Speed of the transfer pass against the floors of the host: an update pass over a large
// folder pair against rsync's dry run, and a virtual subfolder copy of a large tree against
// find listing the same tree. Each figure is the best of a few runs, measured in one go on
// the same warm tree, and given as a ratio to its floor.
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>

#include "engine/mode_choice.h"
#include "engine/transfer_pass.h"
#include "platform/dos/dos_layer.h"
#include "platform/sjis.h"
#include "results/result_log.h"
#include "state/session.h"

namespace {

namespace fs = std::filesystem;

// Answers nothing (every question is refused), and counts what it was asked.
class CountingHost : public sumbra::Host {
 public:
  sumbra::ReadOnlyAnswer AskReadOnly(const std::string&) override {
    ++boxes;
    return sumbra::ReadOnlyAnswer::Cancel;
  }
  bool Confirm(const std::string&) override {
    ++boxes;
    return false;
  }
  void Inform(const std::string&) override { ++boxes; }
  void Error(const std::string&) override { ++boxes; }
  void ProcessMessages() override { ++turns; }
  std::string MaskText() const override { return "*.*"; }
  void Notice(const std::string&) override { ++notices; }
  long boxes = 0;
  long turns = 0;
  long notices = 0;
};

constexpr long long kBaseTime = 1700000000;

void WriteFile(const fs::path& path, std::size_t size, long long mtime) {
  std::ofstream(path, std::ios::binary) << std::string(size, 'x');
  struct timeval times[2] = {{static_cast<time_t>(mtime), 0}, {static_cast<time_t>(mtime), 0}};
  if (::utimes(path.c_str(), times) != 0) throw std::runtime_error("utimes " + path.string());
}

double BestSeconds(int runs, const std::function<void()>& job) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    auto start = std::chrono::steady_clock::now();
    job();
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best;
}

// Runs a host command with its output thrown away; the paths are our own temporary ones.
void Shell(const std::string& command) {
  int rc = std::system((command + " >/dev/null 2>&1").c_str());
  if (rc == -1 || !WIFEXITED(rc) || WEXITSTATUS(rc) != 0) {
    throw std::runtime_error("failed: " + command);
  }
}

struct PassResult {
  double seconds;
  int done;
  long turns;
};

PassResult TimePass(const fs::path& src, const fs::path& dst, int mode, bool virtual_mode,
                    int runs) {
  sumbra::platform::DosLayer file_system({{'S', src.string()}, {'D', dst.string()}});
  CountingHost host;
  sumbra::Session s(file_system, host);
  PassResult result{};
  result.seconds = BestSeconds(runs, [&] {
    host.turns = 0;
    s.state.ScriptMode = true;  // a scripted run: no confirmations
    s.state.VirtualMode = true;
    sumbra::ModeChoice(s, mode);
    s.state.VirtualMode = virtual_mode;
    s.state.VirtualPrefix = virtual_mode ? sumbra::sjis::Cp932("仮想") : "";
    s.state.SrcDir = "S:\\";
    s.state.DesDir = "D:\\";
    s.state.SrcFile = "*.*";
    s.state.DoneTotal = 0;
    sumbra::ClearResults(s);
    sumbra::SumbraMain(s);
  });
  result.done = s.state.DoneTotal;
  result.turns = host.turns;
  if (host.boxes || host.notices) {
    std::printf("  (the pass showed %ld boxes and %ld notices)\n", host.boxes, host.notices);
  }
  return result;
}

double TimeScan(const fs::path& src, int runs) {
  sumbra::platform::DosLayer file_system({{'S', src.string()}});
  CountingHost host;
  sumbra::Session s(file_system, host);
  s.state.SrcDir = "S:\\";
  return BestSeconds(runs, [&] { sumbra::SubDirScan(s); });
}

// The searches the folder loop makes, without the pass around them: the part of the pass
// that the file system backend costs.
double TimeSearches(const fs::path& src, int runs) {
  sumbra::platform::DosLayer file_system({{'S', src.string()}});
  CountingHost host;
  sumbra::Session s(file_system, host);
  s.state.SrcDir = "S:\\";
  sumbra::SubDirScan(s);
  long entries = 0;
  double seconds = BestSeconds(runs, [&] {
    entries = 0;
    for (std::size_t i = 0; i <= s.state.SubDirList.size(); ++i) {
      std::string pattern = i == 0 ? "S:\\*.*" : "S:\\" + s.state.SubDirList[i - 1] + "\\*.*";
      sumbra::platform::SearchRec rec;
      for (int found = file_system.FindFirst(pattern, sumbra::platform::kAttrArchive, rec);
           found == 0; found = file_system.FindNext(rec)) {
        ++entries;
      }
      file_system.FindClose(rec);
    }
  });
  if (entries != 100000) std::printf("  (the searches found %ld files)\n", entries);
  return seconds;
}

void Report(const char* what, const PassResult& pass, const char* floor_name, double floor) {
  std::printf("%s: %.3f s, %d files done, %ld message turns\n", what, pass.seconds, pass.done,
              pass.turns);
  std::printf("  %s: %.3f s; ratio %.2f (target 2.00 or less)\n", floor_name, floor,
              pass.seconds / floor);
}

void UpdatePair(const fs::path& root) {
  const fs::path src = root / "pair-src";
  const fs::path dst = root / "pair-dst";
  fs::create_directories(src);
  fs::create_directories(dst);
  constexpr int kFiles = 20000;
  for (int i = 0; i < kFiles; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "file%05d.dat", i);
    bool newer = i % 100 == 0;  // 1%
    WriteFile(src / name, 100, kBaseTime + (newer ? 10 : 0));
    WriteFile(dst / name, 100, kBaseTime);
  }
  const std::string rsync =
      "rsync -a --existing -u --dry-run '" + src.string() + "/' '" + dst.string() + "/'";
  Shell(rsync);  // warm the caches for both
  double floor = BestSeconds(3, [&] { Shell(rsync); });
  Report("update pass (mode 0, virtual), 20,000 + 20,000 files, 1% newer",
         TimePass(src, dst, 0, true, 3), "rsync -a --existing -u --dry-run", floor);
  PassResult real = TimePass(src, dst, 0, false, 1);
  std::printf("update pass (mode 0, real, copies the 200 newer files once): %.3f s, %d done\n",
              real.seconds, real.done);
}

// What the flush before each delete costs a move: the same files moved, then copied, for real.
void MoveAgainstCopy(const fs::path& root) {
  constexpr int kFiles = 1000;
  auto fill = [&](const fs::path& src, const fs::path& dst) {
    fs::remove_all(src);
    fs::remove_all(dst);
    fs::create_directories(src);
    fs::create_directories(dst);
    for (int i = 0; i < kFiles; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "file%04d.dat", i);
      WriteFile(src / name, 4096, kBaseTime);
    }
  };
  const fs::path src = root / "move-src";
  const fs::path dst = root / "move-dst";
  fill(src, dst);
  PassResult move = TimePass(src, dst, 4, false, 1);
  fill(src, dst);
  PassResult copy = TimePass(src, dst, 2, false, 1);
  std::printf(
      "real move (mode 4) of %d files of 4 KiB, each flushed before its delete: %.3f s, "
      "%d done\n",
      kFiles, move.seconds, move.done);
  std::printf("  the same files copied (mode 2), not flushed: %.3f s, %d done\n", copy.seconds,
              copy.done);
}

void SubfolderTree(const fs::path& root) {
  const fs::path src = root / "tree-src";
  const fs::path dst = root / "tree-dst";
  fs::create_directories(dst);
  constexpr int kFolders = 1000;
  constexpr int kPerFolder = 100;
  // Ten top folders of a hundred each, so the tree has depth as well as breadth.
  for (int f = 0; f < kFolders; ++f) {
    char folder[48];
    std::snprintf(folder, sizeof folder, "top%d/sub%03d", f % 10, f);
    fs::create_directories(src / folder);
    for (int i = 0; i < kPerFolder; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "f%03d.txt", i);
      WriteFile(src / folder / name, 64, kBaseTime);
    }
  }
  const std::string find = "find '" + src.string() + "' -type f -printf '%s %T@\\n'";
  Shell(find);
  double floor = BestSeconds(3, [&] { Shell(find); });
  Report("virtual subfolder copy (mode 3), 100,000 files in 1,000 folders",
         TimePass(src, dst, 3, true, 3), "find -type f -printf", floor);
  std::printf("  of which the subfolder scan alone: %.3f s\n", TimeScan(src, 3));
  std::printf("  the file system's search of every folder alone: %.3f s\n", TimeSearches(src, 3));
}

}  // namespace

// With an argument, runs only that part: "pair", "tree" or "move" (handy under a profiler).
int main(int argc, char** argv) {
  const std::string only = argc > 1 ? argv[1] : "";
  std::string templ = (fs::temp_directory_path() / "sumbra-bench-XXXXXX").string();
  if (!::mkdtemp(templ.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path root = templ;
  int rc = 0;
  try {
    std::printf("building the trees under %s ...\n", root.c_str());
    if (only.empty() || only == "pair") UpdatePair(root);
    if (only.empty() || only == "tree") SubfolderTree(root);
    if (only.empty() || only == "move") MoveAgainstCopy(root);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_transfer: %s\n", e.what());
    rc = 1;
  }
  std::error_code ec;
  fs::remove_all(root, ec);
  return rc;
}

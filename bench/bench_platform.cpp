// Search and copy speed of the POSIX file system on a folder of many small files, beside the
// host's own tools on the same files in the same run.
//
//   bench_platform [FILES] [BYTES]    defaults: 20000 files of 4096 bytes
//
// The folder is made under $TMPDIR (or /var/tmp) and removed afterwards.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dos/dos_layer.h"

namespace {

using namespace sumbra;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// Prints one result row. The rate is files divided by seconds, so 20000 files in 0.5 s show as
// 40000 files/s; a time of zero prints a rate of 0 instead of dividing by it.
void Report(const char* what, std::size_t files, double seconds) {
  std::printf("%-44s %8.3f s  %10.0f files/s\n", what, seconds,
              seconds > 0 ? static_cast<double>(files) / seconds : 0.0);
}

// The time covers the shell that std::system starts as well as the tool itself. A failing command
// is named on stderr, yet its time is still returned and reported.
double TimeCommand(const std::string& command) {
  auto start = Clock::now();
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
  return Seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t files = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 20000;
  std::size_t bytes = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 4096;
  const char* tmp = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. mkdtemp replaces the six X characters in place, so it needs
  // this writable string, which afterwards holds the real folder name.
  std::string templ = std::string(tmp && *tmp ? tmp : "/var/tmp") + "/sumbra-bench-XXXXXX";
  if (!mkdtemp(templ.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path root = templ;
  // cp gets a destination of its own, so that it starts from an empty folder just as the first
  // CopyFile pass does.
  const fs::path src = root / "src", dst = root / "dst", cp_dst = root / "cp";
  fs::create_directories(src);
  fs::create_directories(dst);
  fs::create_directories(cp_dst);

  std::string content(bytes, 'x');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>('a' + i % 26);
  auto start = Clock::now();
  for (std::size_t i = 0; i < files; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "file%06zu.dat", i);
    // The temporary stream is closed at the end of this statement, so no more than one file is
    // open at a time.
    std::ofstream(src / name, std::ios::binary) << content;
  }
  std::printf("%zu files of %zu bytes in %s (made in %.2f s)\n\n", files, bytes, src.c_str(),
              Seconds(start));

  sumbra::platform::DosLayer dos({{'S', src.string()}, {'D', dst.string()}});
  std::vector<std::string> names;
  names.reserve(files);

  // Both rounds search the same folder, the second after the first has already read it. The list
  // is cleared each time, so the copies below work from the names of the second round alone.
  for (int round = 1; round <= 2; ++round) {
    names.clear();
    start = Clock::now();
    sumbra::platform::SearchRec rec;
    for (int rc = dos.FindFirst("S:\\*.*", sumbra::platform::kAttrAnyFile, rec); rc == 0;
         rc = dos.FindNext(rec)) {
      names.push_back(rec.Name);
    }
    dos.FindClose(rec);
    Report(round == 1 ? "search S:\\*.* mask 63" : "search S:\\*.* mask 63 (again)", names.size(),
           Seconds(start));
  }
  Report("find -type f -printf '%s %T@\\n'", files,
         TimeCommand("find '" + src.string() + "' -type f -printf '%s %T@\\n' > /dev/null"));

  start = Clock::now();
  std::size_t copied = 0;
  for (const auto& name : names) {
    platform::DosError failure;
    if (dos.CopyFile("S:\\" + name, "D:\\" + name, {}, platform::CopyDurability::kCached, nullptr,
                     nullptr, &failure)) {
      ++copied;
    } else {
      std::fprintf(stderr, "%s\n", failure.text.c_str());
    }
  }
  Report("CopyFile of every file to an empty folder", copied, Seconds(start));
  // The "/." after the source makes cp copy the folder's contents straight into its destination
  // rather than a "src" folder inside it.
  Report("cp -a of the folder to an empty folder", files,
         TimeCommand("cp -a '" + src.string() + "/.' '" + cp_dst.string() + "/'"));

  // The destination names exist by now, so this pass times replacing files. The count starts again
  // from zero, and the exit status below rests on this pass: 0 only if it copied as many files as
  // were asked for.
  start = Clock::now();
  copied = 0;
  for (const auto& name : names) copied += dos.CopyFile("S:\\" + name, "D:\\" + name) ? 1 : 0;
  Report("CopyFile of every file over the copies", copied, Seconds(start));

  // With an error code passed in, a failed removal does not throw and leaves the exit status
  // alone.
  std::error_code ec;
  fs::remove_all(root, ec);
  return copied == files ? 0 : 1;
}

// Whole-file reads that take only regular files of bounded size: what each kind of entry a
// name can stand for gives, without ever blocking on it or reading it without end.
#include "platform/regular_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "support/temp_drives.h"

namespace sumbra::platform {
namespace {

namespace fs = std::filesystem;
using testing::TempDrives;

constexpr std::uint64_t kLimit = 16;

struct ReadCase {
  const char* name;
  // Makes the entry at path (in a fresh folder) and returns the path to read.
  std::function<fs::path(const fs::path& path)> make;
  FileReadStatus status;
  const char* data;  // what a successful read holds
};
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

fs::path WithContent(const fs::path& path, const std::string& content) {
  TempDrives::Write(path, content);
  return path;
}

fs::path SparseOfSize(const fs::path& path, off_t size) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(::ftruncate(fd, size), 0);
  ::close(fd);
  return path;
}

class RegularFileTest : public ::testing::TestWithParam<ReadCase> {
 protected:
  TempDrives temp_;
};

TEST_P(RegularFileTest, TakesOnlyRegularFilesWithinTheLimit) {
  const ReadCase& c = GetParam();
  const fs::path path = c.make(temp_.Root() / "entry");
  // A read that blocks (a FIFO without a writer) ends the test program instead of hanging
  // the whole suite.
  ::alarm(10);
  FileRead read = ReadRegularFile(path.string(), kLimit);
  ::alarm(0);
  EXPECT_EQ(read.status, c.status);
  if (c.status == FileReadStatus::kRead) {
    EXPECT_EQ(read.data, c.data);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, RegularFileTest,
    ::testing::Values(
        ReadCase{"Regular", [](const fs::path& p) { return WithContent(p, "REM\r\nMD D:\\X"); },
                 FileReadStatus::kRead, "REM\r\nMD D:\\X"},
        ReadCase{"Empty", [](const fs::path& p) { return WithContent(p, ""); },
                 FileReadStatus::kRead, ""},
        ReadCase{"ExactlyTheLimit",
                 [](const fs::path& p) { return WithContent(p, std::string(kLimit, 'x')); },
                 FileReadStatus::kRead, "xxxxxxxxxxxxxxxx"},
        ReadCase{"OneByteOverTheLimit",
                 [](const fs::path& p) { return WithContent(p, std::string(kLimit + 1, 'x')); },
                 FileReadStatus::kTooLarge, ""},
        // Far beyond the memory a test may take, but holding no disk space.
        ReadCase{"HugeSparseFile",
                 [](const fs::path& p) { return SparseOfSize(p, off_t{1} << 40); },
                 FileReadStatus::kTooLarge, ""},
        ReadCase{"LinkToARegularFile",
                 [](const fs::path& p) {
                   fs::create_symlink(WithContent(p.string() + ".real", "abc"), p);
                   return p;
                 },
                 FileReadStatus::kRead, "abc"},
        ReadCase{"Fifo",
                 [](const fs::path& p) {
                   EXPECT_EQ(::mkfifo(p.c_str(), 0644), 0);
                   return p;
                 },
                 FileReadStatus::kNotRegular, ""},
        ReadCase{"EndlessDevice", [](const fs::path&) { return fs::path("/dev/zero"); },
                 FileReadStatus::kNotRegular, ""},
        ReadCase{"Folder",
                 [](const fs::path& p) {
                   fs::create_directory(p);
                   return p;
                 },
                 FileReadStatus::kFolder, ""},
        ReadCase{"Missing", [](const fs::path& p) { return p; }, FileReadStatus::kMissing, ""}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

}  // namespace
}  // namespace sumbra::platform

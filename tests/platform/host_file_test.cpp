// Replacing one of the program's own files on real files as root, as the settings file and
// the script window do: where the write lands, whether it may, and the new content in one
// step, with the old file whole when it may not and nothing left beside it either way.
#include "platform/host_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/temp_drives.h"

namespace sumbra::platform {
namespace {

namespace fs = std::filesystem;
using testing::TempDrives;

mode_t ModeOf(const fs::path& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

struct ReplaceCase {
  const char* name;
  std::function<void(const fs::path& target)> prepare;
  int error;                       // 0: replaced; else errno of the refusal
  const char* written;             // relative to the folder: where the content is afterwards
  const char* content;             // there, afterwards
  std::function<mode_t()> mode;    // of written, afterwards; empty: not checked
  std::vector<std::string> names;  // the folder's names afterwards
};

void PrintTo(const ReplaceCase& c, std::ostream* os) { *os << c.name; }

class HostFileReplace : public ::testing::TestWithParam<ReplaceCase> {
 protected:
  fs::path Folder() const { return temp_.Root() / "app"; }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Folder())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  TempDrives temp_;
};

TEST_P(HostFileReplace, ReplacesInOneStepOrLeavesTheOldFile) {
  const ReplaceCase& c = GetParam();
  fs::create_directory(Folder());
  const fs::path target = Folder() / "Sumbra.ini";
  if (c.prepare) c.prepare(target);

  // As the settings file writes: where a link points, and a read-only file not at all.
  const std::string where = WriteTargetOf(target.string());
  bool replaced = false;
  errno = 0;
  if (!fs::exists(where) || HostFileWritable(where)) {
    replaced = ReplaceHostFile(where, "new\r\n");
  } else {
    errno = EACCES;
  }
  EXPECT_EQ(replaced, c.error == 0);
  if (c.error != 0) {
    EXPECT_EQ(errno, c.error);
  }
  EXPECT_EQ(TempDrives::Read(Folder() / c.written), c.content);
  if (c.mode) {
    EXPECT_EQ(ModeOf(Folder() / c.written), c.mode());
  }
  EXPECT_EQ(Names(), c.names);
}

void ReadOnlyOld(const fs::path& target) {
  TempDrives::Write(target, "old");
  fs::permissions(target, static_cast<fs::perms>(0444));
}

INSTANTIATE_TEST_SUITE_P(
    Targets, HostFileReplace,
    ::testing::Values(
        ReplaceCase{
            "NewFileGetsTheUsualMode", {}, 0, "Sumbra.ini", "new\r\n", NewFileMode, {"Sumbra.ini"}},
        ReplaceCase{"OldFileKeepsItsMode",
                    [](const fs::path& t) {
                      TempDrives::Write(t, "old");
                      fs::permissions(t, static_cast<fs::perms>(0640));
                    },
                    0,
                    "Sumbra.ini",
                    "new\r\n",
                    [] { return mode_t{0640}; },
                    {"Sumbra.ini"}},
        ReplaceCase{"ReadOnlyFileRefusedEvenForRoot",
                    ReadOnlyOld,
                    EACCES,
                    "Sumbra.ini",
                    "old",
                    [] { return mode_t{0444}; },
                    {"Sumbra.ini"}},
        ReplaceCase{"LinkStaysAndItsTargetIsWritten",
                    [](const fs::path& t) {
                      TempDrives::Write(t.parent_path() / "real.ini", "old");
                      fs::permissions(t.parent_path() / "real.ini", static_cast<fs::perms>(0600));
                      fs::create_symlink("real.ini", t);
                    },
                    0,
                    "real.ini",
                    "new\r\n",
                    [] { return mode_t{0600}; },
                    {"Sumbra.ini", "real.ini"}},
        ReplaceCase{"FolderInItsPlace",
                    [](const fs::path& t) { TempDrives::Write(t / "inside", "kept"); },
                    EISDIR,
                    "Sumbra.ini/inside",
                    "kept",
                    {},
                    {"Sumbra.ini"}}),
    [](const ::testing::TestParamInfo<ReplaceCase>& info) { return std::string(info.param.name); });

TEST(HostFileReplaceFolder, MissingFolderIsAFailureThatCreatesNothing) {
  TempDrives temp;
  errno = 0;
  EXPECT_FALSE(ReplaceHostFile((temp.Root() / "none" / "Sumbra.ini").string(), "x"));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(fs::exists(temp.Root() / "none"));
}

}  // namespace
}  // namespace sumbra::platform

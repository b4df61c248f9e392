// Copying over real files through the interface, the same on every backend: the Windows
// refusals of a protected destination, progress inside a large file, and a copy killed
// halfway through.
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <tuple>

#include "dos_fs_fixture.h"
#include "platform/cause_words.h"

namespace sumbra::testing {
namespace {

namespace fs = std::filesystem;

using DosFsCopy = DosFsTest;

struct RefusalCase {
  const char* name;
  int destination_attr;  // set through the interface
  int source_attr;
  bool copies;
  const char* reason;
  const char* words;  // the reason in the user's words, the same on every backend
};

class DosFsCopyRefusal : public DosFsTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(DosFsCopyRefusal, LeavesAProtectedDestinationAsItWas) {
  const RefusalCase& c = GetParam();
  TempDrives::Write(drives_.Src() / "F.TXT", "source");
  ASSERT_TRUE(fs_.FileSetAttr("S:\\F.TXT", c.source_attr)) << fs_.Last().text;
  TempDrives::Write(drives_.Dst() / "F.TXT", "destination", 1000000000);
  ASSERT_TRUE(fs_.FileSetAttr("D:\\F.TXT", c.destination_attr)) << fs_.Last().text;

  EXPECT_EQ(fs_.CopyFile("S:\\F.TXT", "D:\\F.TXT"), c.copies) << fs_.Last().text;
  const platform::DosError refused = fs_.Last();  // the copy's, before the look that follows
  if (c.copies) {
    EXPECT_EQ(TempDrives::Read(drives_.Dst() / "F.TXT"), "source");
    EXPECT_EQ(fs_.FileGetAttr("D:\\F.TXT"), c.source_attr | platform::kAttrArchive);
  } else {
    EXPECT_EQ(TempDrives::Read(drives_.Dst() / "F.TXT"), "destination");
    EXPECT_EQ(TempDrives::MTime(drives_.Dst() / "F.TXT"), 1000000000);
    EXPECT_EQ(fs_.FileGetAttr("D:\\F.TXT"), c.destination_attr);
    EXPECT_EQ(refused.code, EACCES);
    EXPECT_EQ(refused.text, std::string("cannot copy S:\\F.TXT to D:\\F.TXT: ") + c.reason);
    EXPECT_EQ(refused.Reason(), sjis::Cp932(c.words));
    EXPECT_EQ(refused.side, platform::ErrorSide::kDestination);
  }
  EXPECT_EQ(HostNames(drives_.Dst()), std::vector<std::string>{"F.TXT"});
}

// Archive is set on every file here: some hosts (Wine) cannot store a file without it.
INSTANTIATE_TEST_SUITE_P(
    Destinations, DosFsCopyRefusal,
    ::testing::Values(RefusalCase{"ReadOnly", 0x21, 0x20, false, "read-only destination",
                                  platform::cause::kReadOnly},
                      RefusalCase{"ReadOnlyEvenForAReadOnlySource", 0x21, 0x21, false,
                                  "read-only destination", platform::cause::kReadOnly},
                      RefusalCase{"HiddenSourceNot", 0x22, 0x20, false, "hidden destination",
                                  platform::cause::kHiddenDestination},
                      RefusalCase{"SystemSourceNot", 0x24, 0x22, false, "system destination",
                                  platform::cause::kSystemDestination},
                      RefusalCase{"HiddenSourceToo", 0x22, 0x22, true, "", ""},
                      RefusalCase{"SystemSourceToo", 0x26, 0x26, true, "", ""},
                      RefusalCase{"Plain", 0x20, 0x20, true, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A copy onto the same file through another name, and a delete of a read-only file, give the
// same words on every backend.
TEST_F(DosFsCopy, CausesReadTheSameOnEveryBackend) {
  TempDrives::Write(drives_.Src() / "SAME.TXT", "keep me");
  std::error_code ec;
  fs::create_hard_link(drives_.Src() / "SAME.TXT", drives_.Dst() / "HARD.TXT", ec);
  ASSERT_FALSE(ec) << ec.message();
  EXPECT_FALSE(fs_.CopyFile("S:\\SAME.TXT", "D:\\HARD.TXT"));
  EXPECT_EQ(fs_.Last().Reason(), sjis::Cp932(platform::cause::kSameFile));
  EXPECT_EQ(TempDrives::Read(drives_.Src() / "SAME.TXT"), "keep me");

  TempDrives::Write(drives_.Dst() / "RO.TXT", "stays");
  ASSERT_TRUE(fs_.FileSetAttr("D:\\RO.TXT", 0x21)) << fs_.Last().text;
  EXPECT_FALSE(fs_.DeleteFile("D:\\RO.TXT"));
  EXPECT_EQ(fs_.Last().code, EACCES);
  EXPECT_EQ(fs_.Last().Reason(), sjis::Cp932(platform::cause::kReadOnly));
  ASSERT_TRUE(fs_.FileSetAttr("D:\\RO.TXT", 0x20));
}

// What another program may do to a copy before the move that made it deletes its source.
struct LaterChange {
  const char* name;
  std::function<void(const fs::path& copy)> change;
  bool stands;
};

class DosFsCopyStamp : public DosFsTest,
                       public ::testing::WithParamInterface<std::tuple<LaterChange, bool>> {};

TEST_P(DosFsCopyStamp, TellsWhetherTheCopyIsStillAsPublished) {
  const auto& [c, replacing] = GetParam();
  TempDrives::Write(drives_.Src() / "F.TXT", "the copied content", 1600000000);
  if (replacing) TempDrives::Write(drives_.Dst() / "F.TXT", "old", 1000000000);
  platform::FileStamp copy;
  ASSERT_TRUE(
      fs_.CopyFile("S:\\F.TXT", "D:\\F.TXT", {}, platform::CopyDurability::kCached, nullptr, &copy))
      << fs_.Last().text;
  c.change(drives_.Dst() / "F.TXT");

  EXPECT_EQ(fs_.CopyStillStands("D:\\F.TXT", copy), c.stands);
  if (!c.stands) {
    EXPECT_EQ(fs_.Last().code, ESTALE);
    EXPECT_EQ(fs_.Last().side, platform::ErrorSide::kDestination);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, DosFsCopyStamp,
    ::testing::
        Combine(
            ::testing::Values(
                LaterChange{"Untouched", [](const fs::path&) {}, true},
                // Same file, same size: only the time of the write tells.
                LaterChange{"OverwrittenInPlace",
                            [](const fs::path& copy) {
                              std::fstream file(copy,
                                                std::ios::in | std::ios::out | std::ios::binary);
                              file << "THE";
                            },
                            false},
                LaterChange{"Truncated", [](const fs::path& copy) { fs::resize_file(copy, 3); },
                            false},
                LaterChange{"Removed", [](const fs::path& copy) { fs::remove(copy); }, false},
                // Another file with the same bytes and time renamed over it.
                LaterChange{
                    "Replaced",
                    [](const fs::path& copy) {
                      const fs::path other = copy.parent_path() / "OTHER.TMP";
                      fs::copy_file(copy, other);
                      fs::last_write_time(other, fs::last_write_time(copy));
                      fs::rename(other, copy);
                    },
                    false}),
            ::testing::Bool()),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) +
             (std::get<1>(info.param) ? "OverAnOldFile" : "ToANewName");
    });

TEST_F(DosFsCopy, ReportsProgressBetweenChunksOfALargeFile) {
  TempDrives::Write(drives_.Src() / "LARGE.BIN", std::string(20 << 20, 'x'));
  std::vector<std::pair<std::uint64_t, std::uint64_t>> steps;
  ASSERT_TRUE(fs_.CopyFile("S:\\LARGE.BIN", "D:\\LARGE.BIN",
                           [&](std::uint64_t copied, std::uint64_t total) {
                             steps.emplace_back(copied, total);
                             return true;
                           }));
  ASSERT_GE(steps.size(), 3u);
  for (std::size_t i = 1; i < steps.size(); ++i) EXPECT_GT(steps[i].first, steps[i - 1].first);
  EXPECT_EQ(steps.back(), std::make_pair(std::uint64_t{20 << 20}, std::uint64_t{20 << 20}));
  EXPECT_EQ(fs::file_size(drives_.Dst() / "LARGE.BIN"), std::uintmax_t{20 << 20});
}

// Ends the process at once, with no clean-up of its own, as a user's kill or a power-off of
// the session does.
[[noreturn]] void KillThisProcess() {
#ifdef _WIN32
  ::TerminateProcess(::GetCurrentProcess(), 9);
#else
  ::raise(SIGKILL);
#endif
  std::abort();
}

#ifdef _WIN32
const auto kKilled = ::testing::ExitedWithCode(9);
#else
const auto kKilled = ::testing::KilledBySignal(SIGKILL);
#endif

// The killed process is a new run of this test program; it copies on these drives, which it
// finds through the environment, not on drives of its own.
constexpr const char* kKilledCopyRoot = "SUMBRA_KILLED_COPY_ROOT";

void CopyAndDieHalfway() {
  const char* root = std::getenv(kKilledCopyRoot);
  if (!root) std::exit(1);
  auto fs =
      platform::MakeHostFs({{'S', std::string(root) + "/src"}, {'D', std::string(root) + "/dst"}});
  fs->CopyFile("S:\\BIG.BIN", "D:\\BIG.BIN",
               [](std::uint64_t, std::uint64_t) -> bool { KillThisProcess(); });
  std::exit(0);
}

TEST_F(DosFsCopy, ACopyKilledHalfwayLeavesTheOldDestinationAndNoTemporary) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempDrives::Write(drives_.Src() / "BIG.BIN", std::string(24 << 20, 'n'));
  TempDrives::Write(drives_.Dst() / "BIG.BIN", "old", 1000000000);
  const std::string root = TempDrives::HostText(drives_.Root());
#ifdef _WIN32
  ::_putenv_s(kKilledCopyRoot, root.c_str());
#else
  ::setenv(kKilledCopyRoot, root.c_str(), 1);
#endif
  // Killed by the first progress report, with part of the file written.
  EXPECT_EXIT(CopyAndDieHalfway(), kKilled, "");
  EXPECT_EQ(TempDrives::Read(drives_.Dst() / "BIG.BIN"), "old");
  EXPECT_EQ(HostNames(drives_.Dst()), std::vector<std::string>{"BIG.BIN"});
}

}  // namespace
}  // namespace sumbra::testing

/*
 * Tests the settings kept in an INI file, and the small helpers that make message text, a screen
 * scale and the program's folder. The file tests share a fixture with temporary drives and a
 * RunState: a test puts INI text in place or calls WriteSettings, then reads through ReadSettings
 * and checks the fields. Japanese text is written here as UTF-8 and goes through ToCp932 before it
 * is passed in or compared. The helper tests at the end need neither file nor fixture.
 */
#include "app/settings.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/profile.h"
#include "platform/sjis.h"
#include "support/cp932_text.h"
#include "support/temp_drives.h"

namespace sumbra {
namespace {

using testing::ToCp932;

using testing::TempDrives;

class SettingsTest : public ::testing::Test {
 protected:
  // Both folder settings fall back to ExePath when the file names none, so it gets a value the
  // tests can recognise.
  SettingsTest() { state.ExePath = "T:\\APP"; }

  std::filesystem::path IniPath() const { return drives.Root() / kSettingsFileName; }
  void WriteIni(const std::string& text) { TempDrives::Write(IniPath(), text); }
  // Reads into a fresh RunState, so what comes back is from the file or the defaults and not left
  // over from `state`. Only ExePath is carried over, because the folder defaults are taken from
  // it.
  RunState ReadBack() {
    RunState read;
    read.ExePath = state.ExePath;
    ReadSettings(platform::ProfileFile(IniPath().string()), read);
    return read;
  }

  TempDrives drives;
  RunState state;
};

TEST_F(SettingsTest, NoFileGivesTheDefaults) {
  // These three start away from the defaults expected below, so a read that merely left the fields
  // alone would fail.
  state.AttrMask = 0;
  state.SortOrder = kSortBySize;
  state.VirtualMode = false;

  ReadSettings(platform::ProfileFile(IniPath().string()), state);

  EXPECT_EQ(state.AttrMask, platform::kAttrArchive);
  EXPECT_EQ(state.SortOrder, kSortByName);
  EXPECT_TRUE(state.VirtualMode);
  EXPECT_EQ(state.IniReadDir, "T:\\APP");
  EXPECT_EQ(state.IniWriteDir, "T:\\APP");
  EXPECT_FALSE(std::filesystem::exists(IniPath())) << "reading creates nothing";
}

struct ValueCase {
  const char* what;
  const char* ini;
  int attr_mask;
  int sort_order;
  bool virtual_mode;
};

// GoogleTest finds this by argument-dependent lookup and shows the label of a failing row instead
// of its raw bytes.
void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.what; }

// SettingsTest already derives from ::testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would bring in a second Test base.
class SettingsValues : public SettingsTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(SettingsValues, ReadAsIntegersWithTheDefaultForWhatIsNoNumber) {
  WriteIni(GetParam().ini);
  ReadSettings(platform::ProfileFile(IniPath().string()), state);
  EXPECT_EQ(state.AttrMask, GetParam().attr_mask);
  EXPECT_EQ(state.SortOrder, GetParam().sort_order);
  EXPECT_EQ(state.VirtualMode, GetParam().virtual_mode);
}

// A row that leaves a key out expects its default: 32, 0 or true. In the hexadecimal row $22 is 2
// * 16 + 2 = 34.
INSTANTIATE_TEST_SUITE_P(
    Values, SettingsValues,
    ::testing::Values(
        ValueCase{.what = "not a number",
                  .ini = "[Option]\nFileAttri=abc\nSortOrder=x\n[Mode]\nVertial=yes\n",
                  .attr_mask = 32,
                  .sort_order = 0,
                  .virtual_mode = true},
        ValueCase{.what = "virtual mode off",
                  .ini = "[Mode]\nVertial=0\n",
                  .attr_mask = 32,
                  .sort_order = 0,
                  .virtual_mode = false},
        ValueCase{.what = "any other integer is on",
                  .ini = "[Mode]\nVertial=5\n",
                  .attr_mask = 32,
                  .sort_order = 0,
                  .virtual_mode = true},
        ValueCase{.what = "hexadecimal forms",
                  .ini = "[Option]\nFileAttri=$22\nSortOrder=0x2\n",
                  .attr_mask = 34,
                  .sort_order = 2,
                  .virtual_mode = true},
        ValueCase{.what = "kept as read",
                  .ini = "[Option]\nFileAttri=7\nSortOrder=9\n",
                  .attr_mask = 7,
                  .sort_order = 9,
                  .virtual_mode = true},
        ValueCase{.what = "names without regard to case",
                  .ini = "[option]\nfileattri=38\n[MODE]\nVERTIAL=0\n",
                  .attr_mask = 38,
                  .sort_order = 0,
                  .virtual_mode = false},
        // Only the key spelled "Vertial" counts.
        ValueCase{.what = "the usual spelling is another key",
                  .ini = "[Mode]\nVertical=0\n",
                  .attr_mask = 32,
                  .sort_order = 0,
                  .virtual_mode = true}));

// The number of workers is read as written; what a pass makes of a number it does not take is
// its own affair. It is never written: the file keeps what the user put there.
TEST_F(SettingsTest, JobsAreReadAsWrittenAndNeverWritten) {
  // A missing key, a word and a key under the wrong section all give 0, while -2 keeps its sign.
  const struct {
    const char* ini;
    int jobs;
  } cases[] = {{"", 0},
               {"[Option]\nJobs=3\n", 3},
               {"[option]\njobs=1\n", 1},
               {"[Option]\nJobs=many\n", 0},
               {"[Option]\nJobs=-2\n", -2},
               {"[Mode]\nJobs=4\n", 0}};
  for (const auto& c : cases) {
    WriteIni(c.ini);
    EXPECT_EQ(ReadBack().Jobs, c.jobs) << c.ini;
  }

  WriteIni("[Option]\nJobs=5\n");
  // Differs from the 5 in the file on purpose: with equal numbers, a write that did store Jobs
  // would go unnoticed.
  state.Jobs = 2;
  platform::ProfileFile ini(IniPath().string());
  ASSERT_TRUE(WriteSettings(ini, state));
  EXPECT_EQ(ReadBack().Jobs, 5);
}

TEST_F(SettingsTest, FoldersAreReadWithOrWithoutTheirBackslash) {
  WriteIni("[Directory]\nRead=D:\\DATA\\\nWrite=D:\\DATA\n");
  ReadSettings(platform::ProfileFile(IniPath().string()), state);
  EXPECT_EQ(state.IniReadDir, "D:\\DATA\\");
  EXPECT_EQ(state.IniWriteDir, "D:\\DATA");
}

TEST_F(SettingsTest, WritesTheFiveKeysFromTheRunState) {
  state.AttrMask = 38;
  state.SortOrder = kSortByDate;
  state.VirtualMode = false;
  // WriteSettings takes the folders from SrcDir and DesDir, but ReadSettings puts them into
  // IniReadDir and IniWriteDir. In CP932 表 ends in 0x5C, so this path has two such bytes at its
  // end, and only the last is a separator.
  state.SrcDir = ToCp932("D:\\データ\\一覧表\\");
  state.DesDir = "D:\\";
  platform::ProfileFile ini(IniPath().string());

  ASSERT_TRUE(WriteSettings(ini, state));

  const RunState read = ReadBack();
  EXPECT_EQ(read.AttrMask, 38);
  EXPECT_EQ(read.SortOrder, kSortByDate);
  EXPECT_FALSE(read.VirtualMode);
  EXPECT_EQ(read.IniReadDir, ToCp932("D:\\データ\\一覧表\\"));
  EXPECT_EQ(read.IniWriteDir, "D:\\");
  // Decimal integers, the boolean as 0 or 1, the key names as they have always been.
  const std::string text = TempDrives::Read(IniPath());
  for (const char* line : {"FileAttri=38", "SortOrder=1", "Vertial=0"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
  }
  // Compared as CP932 bytes, so a file written in UTF-8 would fail here even if it read back
  // correctly.
  EXPECT_NE(text.find(ToCp932("Read=D:\\データ\\一覧表\\")), std::string::npos);
}

TEST_F(SettingsTest, AWriteThatCannotReachTheFileFails) {
  // A settings path whose folder is a plain file fails for every user, root included.
  TempDrives::Write(drives.Root() / "plain", "x");
  platform::ProfileFile ini((drives.Root() / "plain" / kSettingsFileName).string());
  EXPECT_FALSE(WriteSettings(ini, state));
}

TEST_F(SettingsTest, AWriteIntoAReadOnlyFolderFailsAndLeavesTheFileAsItWas) {
  const std::filesystem::path folder = drives.Root() / "ro";
  std::filesystem::create_directories(folder);
  TempDrives::Write(folder / kSettingsFileName, "[Option]\nFileAttri=6\n");
  ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
  // Root writes into a folder without write bits; the immutable flag stops it too.
  int fd = -1;
  // Becomes true only once the flag has really been set; both the clean-up and the decision to
  // skip depend on it.
  bool immutable = false;
  if (::geteuid() == 0) {
    fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    int flags = 0;
    // The present flags are read first and one bit is added, so the folder's other flags survive.
    // Where the file system has no such flags the call fails and `immutable` stays false.
    if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags |= FS_IMMUTABLE_FL;
      immutable = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
  }
  // For an ordinary user the 0555 mode is enough; root needs the flag.
  const bool protected_folder = ::geteuid() != 0 || immutable;

  platform::ProfileFile ini((folder / kSettingsFileName).string());
  state.AttrMask = 50;
  const bool written = WriteSettings(ini, state);

  // The folder is opened up again before anything is checked, since not even root can remove
  // entries from an immutable folder.
  if (immutable) {
    int flags = 0;
    ::ioctl(fd, FS_IOC_GETFLAGS, &flags);
    flags &= ~FS_IMMUTABLE_FL;
    ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
  }
  if (fd >= 0) ::close(fd);
  ::chmod(folder.c_str(), 0755);
  // GTEST_SKIP returns from the test, so it has to come after the clean-up above.
  if (!protected_folder) GTEST_SKIP() << "root without the immutable flag writes anywhere";

  EXPECT_FALSE(written);
  // The whole text is compared, so a file cut short or partly rewritten by the failed write is
  // noticed too.
  EXPECT_EQ(TempDrives::Read(folder / kSettingsFileName), "[Option]\nFileAttri=6\n");
}

TEST(SettingsText, WriteFailureNamesTheFile) {
  EXPECT_EQ(SettingsWriteFailureText("C:\\APP\\Sumbra.ini"),
            ToCp932("C:\\APP\\Sumbra.ini に書き込めません"));
}

TEST(SettingsText, VirtualPrefixFollowsTheMode) {
  EXPECT_EQ(VirtualPrefixFor(true), ToCp932("仮想"));
  EXPECT_EQ(VirtualPrefixFor(false), "");
}

struct ScaleCase {
  int width;
  int scale;
};

class ScaleX : public ::testing::TestWithParam<ScaleCase> {};

// The scale is width * 100 / 640 with the fraction dropped: 661 gives 103.28 and so 103.
TEST_P(ScaleX, PercentOf640AboveNarrowScreens) {
  EXPECT_EQ(ScaleXFor(GetParam().width), GetParam().scale);
}

// 660 and 661 hold the threshold: the division would give 103 for 660 as well, but widths up to
// there stay at 100. Hence 320 gives 100 and not 50.
INSTANTIATE_TEST_SUITE_P(Widths, ScaleX,
                         ::testing::Values(ScaleCase{320, 100}, ScaleCase{640, 100},
                                           ScaleCase{660, 100}, ScaleCase{661, 103},
                                           ScaleCase{800, 125}, ScaleCase{1024, 160},
                                           ScaleCase{1920, 300}));

struct ExePathCase {
  const char* program;  // UTF-8
  const char* exe_path;
  const char* exe_dir;
};

void PrintTo(const ExePathCase& c, std::ostream* os) { *os << c.program; }

class ExePaths : public ::testing::TestWithParam<ExePathCase> {};

TEST_P(ExePaths, FolderOfTheProgramAndItsBackslashForm) {
  const std::string exe_path = ExePathOf(ToCp932(GetParam().program));
  EXPECT_EQ(exe_path, ToCp932(GetParam().exe_path));
  EXPECT_EQ(ExeDirOf(exe_path), ToCp932(GetParam().exe_dir));
}

INSTANTIATE_TEST_SUITE_P(
    Programs, ExePaths,
    ::testing::Values(ExePathCase{"D:\\APP\\SUMBRA.EXE", "D:\\APP", "D:\\APP\\"},
                      ExePathCase{"D:\\SUMBRA.EXE", "D:\\", "D:\\"},
                      ExePathCase{"D:\\A\\B\\SUMBRA.EXE", "D:\\A\\B", "D:\\A\\B\\"},
                      // 表 ends in the byte of a backslash; the folder still gets its own.
                      ExePathCase{"D:\\一覧表\\SUMBRA.EXE", "D:\\一覧表", "D:\\一覧表\\"},
                      ExePathCase{"\\\\SERVER\\SHARE\\SUMBRA.EXE", "\\\\SERVER\\SHARE",
                                  "\\\\SERVER\\SHARE\\"}));

}  // namespace
}  // namespace sumbra

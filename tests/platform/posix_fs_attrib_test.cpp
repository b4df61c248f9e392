// DOS attributes on real files: both stored forms, round trips, the host mode kept in step,
// and a file system that stores no user attributes at all.

#include <filesystem>

#include "posix_fs_fixture.h"
#include "support/cp932_text.h"
#include "support/error_keeping_fs.h"
#include "support/scoped_mount.h"

namespace sumbra::testing {
namespace {

namespace fs = std::filesystem;
using platform::kAttrArchive;
using platform::kAttrDirectory;
using platform::kAttrHidden;
using platform::kAttrReadOnly;
using platform::kAttrSystem;

using PosixFsAttrib = PosixFsTest;

struct StoredCase {
  const char* name;
  std::string value;  // the exact bytes stored
  int attr;           // what a plain, writable file reports with them
};

class PosixFsStoredForm : public PosixFsTest, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(PosixFsStoredForm, ReadsTheBitsOfEitherForm) {
  TempDrives::Write(drives_.Src() / "F.TXT", "x");
  SetXattr(drives_.Src() / "F.TXT", GetParam().value);
  EXPECT_EQ(fs_.FileGetAttr("S:\\F.TXT"), GetParam().attr);
  EXPECT_EQ(Search("S:\\F.TXT", platform::kAttrAnyFile, true),
            std::vector<std::string>{"F.TXT:" + std::to_string(GetParam().attr)});
}

const std::string kBtime("\x01\x02\x03\x04\x05\x06\x07\x08", 8);

INSTANTIATE_TEST_SUITE_P(
    Values, PosixFsStoredForm,
    ::testing::Values(
        StoredCase{"Text", "0x22", 0x22},
        StoredCase{"TextUpperCaseWithNul", std::string("0X27\0", 5), 0x27},
        StoredCase{"TextOtherBitsDropped", "0x2030", 0x20}, StoredCase{"TextZero", "0x0", 0},
        // A current file server's record: empty string, version 5, level 5, valid 0x11, 0x20.
        StoredCase{"Version5", std::string("\0\0\x05\0\x05\0\0\0\x11\0\0\0\x20\0\0\0", 16) + kBtime,
                   0x20},
        StoredCase{"Version5Hidden",
                   std::string("\0\0\x05\0\x05\0\0\0\x11\0\0\0\x02\0\0\0", 16) + kBtime, 0x02},
        StoredCase{"Version4System",
                   std::string("\0\0\x04\0\x04\0\0\0\x01\0\0\0\x24\0\0\0", 16) + kBtime, 0x24},
        // Older records carry the text in front of the binary part.
        StoredCase{
            "Version3",
            std::string("0x20\0\0\x03\0\x03\0\0\0\x11\0\0\0\x20\0\0\0", 20) + std::string(36, '\0'),
            0x20},
        StoredCase{
            "Version3HiddenArchive",
            std::string("0x2022\0\0\x03\0\x03\0\x11\0\0\0\x22\x20\0\0", 20) + std::string(36, '\0'),
            0x22},
        // Records that say nothing valid read as if none were stored: archive for a file.
        StoredCase{"AttributeNotValid",
                   std::string("\0\0\x05\0\x05\0\0\0\x10\0\0\0\x02\0\0\0", 16) + kBtime, 0x20},
        StoredCase{"LevelDiffers", std::string("\0\0\x05\0\x04\0\0\0\x11\0\0\0\x02\0\0\0", 16),
                   0x20},
        StoredCase{"Truncated", std::string("\0\0\x05\0\x05\0\0\0\x11\0", 10), 0x20},
        StoredCase{"Garbage", "hello", 0x20}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PosixFsAttrib, ReportsDefaultsWithNothingStored) {
  TempDrives::Write(drives_.Src() / "PLAIN.TXT", "x");
  TempDrives::Write(drives_.Src() / ".hidden", "x");
  TempDrives::Write(drives_.Src() / "RO.TXT", "x");
  ::chmod((drives_.Src() / "RO.TXT").c_str(), 0444);
  fs::create_directories(drives_.Src() / "DIR");
  fs::create_directories(drives_.Src() / ".dir");
  ::chmod((drives_.Src() / "DIR").c_str(), 0555);  // a folder's mode is not its read-only bit

  EXPECT_EQ(fs_.FileGetAttr("S:\\PLAIN.TXT"), kAttrArchive);
  EXPECT_EQ(fs_.FileGetAttr("S:\\.HIDDEN"), kAttrHidden | kAttrArchive);
  EXPECT_EQ(fs_.FileGetAttr("S:\\RO.TXT"), kAttrReadOnly | kAttrArchive);
  EXPECT_EQ(fs_.FileGetAttr("S:\\DIR"), kAttrDirectory);
  EXPECT_EQ(fs_.FileGetAttr("S:\\.DIR"), kAttrDirectory | kAttrHidden);
  EXPECT_EQ(fs_.FileGetAttr("S:\\"), kAttrDirectory);
  EXPECT_EQ(fs_.FileGetAttr("S:\\NONE"), -1);
}

struct RoundTrip {
  int set;
  int got;
};

class PosixFsRoundTrip : public PosixFsTest, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(PosixFsRoundTrip, StoresTheTextFormAndKeepsTheModeInStep) {
  TempDrives::Write(drives_.Src() / "F.TXT", "x");
  ::chmod((drives_.Src() / "F.TXT").c_str(), 0644);
  const auto [set, got] = GetParam();
  ASSERT_TRUE(fs_.FileSetAttr("S:\\F.TXT", set)) << fs_.Last().text;
  EXPECT_EQ(fs_.FileGetAttr("S:\\F.TXT"), got);
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", got);
  EXPECT_EQ(GetXattr(drives_.Src() / "F.TXT"), text);
  mode_t mode = Mode(drives_.Src() / "F.TXT");
  EXPECT_EQ((mode & 0222) == 0, (got & kAttrReadOnly) != 0) << std::oct << mode;
  // Back to a plain file: writable again.
  ASSERT_TRUE(fs_.FileSetAttr("S:\\F.TXT", kAttrArchive));
  EXPECT_EQ(fs_.FileGetAttr("S:\\F.TXT"), kAttrArchive);
  EXPECT_NE(Mode(drives_.Src() / "F.TXT") & 0200, 0u);
}

INSTANTIATE_TEST_SUITE_P(Bits, PosixFsRoundTrip,
                         ::testing::Values(RoundTrip{0, 0}, RoundTrip{1, 1}, RoundTrip{2, 2},
                                           RoundTrip{4, 4}, RoundTrip{32, 32}, RoundTrip{33, 33},
                                           RoundTrip{39, 39}, RoundTrip{7, 7},
                                           RoundTrip{16 | 8 | 32, 32}));  // D and V not stored

TEST_F(PosixFsAttrib, ClearsHiddenOfADotNameAndSetsFolderBits) {
  TempDrives::Write(drives_.Src() / ".profile", "x");
  ASSERT_TRUE(fs_.FileSetAttr("S:\\.PROFILE", kAttrArchive));
  EXPECT_EQ(fs_.FileGetAttr("S:\\.profile"), kAttrArchive);

  fs::create_directories(drives_.Src() / "DIR");
  ASSERT_TRUE(fs_.FileSetAttr("S:\\DIR", kAttrHidden | kAttrSystem | kAttrReadOnly));
  EXPECT_EQ(fs_.FileGetAttr("S:\\DIR"), kAttrDirectory | kAttrHidden | kAttrSystem | kAttrReadOnly);
  EXPECT_EQ(Mode(drives_.Src() / "DIR") & 0200, 0200u);  // files can still be added
  EXPECT_FALSE(fs_.FileSetAttr("S:\\NONE", kAttrArchive));
}

TEST_F(PosixFsAttrib, ReadOnlyByModeIsClearedByAddingOwnerWrite) {
  TempDrives::Write(drives_.Src() / "RO.TXT", "x");
  ::chmod((drives_.Src() / "RO.TXT").c_str(), 0444);
  ASSERT_TRUE(fs_.FileSetAttr("S:\\RO.TXT", kAttrArchive));
  EXPECT_EQ(Mode(drives_.Src() / "RO.TXT"), 0644u);
  EXPECT_EQ(fs_.FileGetAttr("S:\\RO.TXT"), kAttrArchive);
}

// ramfs keeps no user attributes: read-only still works through the mode, the other bits are
// what the host shows, and the first change that loses one says so, once for the drive.
TEST_F(PosixFsAttrib, OnAFileSystemWithoutUserAttributesTheHostsBitsStandAndTheLossIsToldOnce) {
  const fs::path where = drives_.Root() / "bare";
  fs::create_directories(where);
  ScopedMount bare_mount(where, ScopedMount::kWithoutUserAttributes);
  if (!bare_mount.Mounted()) GTEST_SKIP() << bare_mount.WhyNot();
  platform::DosLayer bare_backend({{'S', drives_.Src().string()}, {'B', where.string()}});
  ErrorKeepingFs bare(bare_backend);
  std::vector<std::string> notices;
  bare.SetNoticeSink([&](platform::NoticeKind, const platform::NoticeText& notice) {
    notices.push_back(notice.text);
  });
  TempDrives::Write(where / "F.TXT", "x");
  if (::setxattr((where / "F.TXT").c_str(), "user.DOSATTRIB", "0x20", 4, 0) == 0) {
    GTEST_SKIP() << "this kernel's ramfs keeps user attributes";
  }

  EXPECT_TRUE(bare.FileSetAttr("B:\\F.TXT", kAttrReadOnly | kAttrArchive)) << bare.Last().text;
  EXPECT_EQ(bare.FileGetAttr("B:\\F.TXT"), kAttrReadOnly | kAttrArchive);
  EXPECT_TRUE(bare.FileSetAttr("B:\\F.TXT", kAttrArchive));
  EXPECT_EQ(bare.FileGetAttr("B:\\F.TXT"), kAttrArchive);
  EXPECT_TRUE(notices.empty());  // nothing was lost so far

  EXPECT_TRUE(bare.FileSetAttr("B:\\F.TXT", kAttrHidden | kAttrArchive)) << bare.Last().text;
  EXPECT_EQ(bare.FileGetAttr("B:\\F.TXT"), kAttrArchive);
  EXPECT_TRUE(bare.FileSetAttr("B:\\F.TXT", kAttrReadOnly));  // archive cannot be cleared
  EXPECT_EQ(bare.FileGetAttr("B:\\F.TXT"), kAttrReadOnly | kAttrArchive);
  EXPECT_EQ(Mode(where / "F.TXT") & 0222, 0u);

  // A hidden copy goes there too, as what the host shows of it.
  TempDrives::Write(drives_.Src() / "HID.TXT", "h");
  SetXattr(drives_.Src() / "HID.TXT", "0x22");
  EXPECT_TRUE(bare.CopyFile("S:\\HID.TXT", "B:\\HID.TXT")) << bare.Last().text;
  EXPECT_EQ(TempDrives::Read(where / "HID.TXT"), "h");
  EXPECT_EQ(bare.FileGetAttr("B:\\HID.TXT"), kAttrArchive);
  EXPECT_EQ(HostNames(where), (std::vector<std::string>{"F.TXT", "HID.TXT"}));
  EXPECT_EQ(notices, std::vector<std::string>{ToCp932(
                         "このドライブには属性を保存できません: B:\\F.TXT (読み取り専用はファイ"
                         "ルのモードのとおり、隠し・システム・アーカイブはこのファイルシステムの"
                         "示すとおりになります)")});
}

}  // namespace
}  // namespace sumbra::testing

// The stored form a write keeps: an attribute change rewrites a file server's record in its own
// version with only our bits changed, and a copy over a file whose record carried a creation
// time keeps that time in the old record's version; everything else is written as text.
#include <filesystem>

#include "dos_record.h"
#include "platform/dos_attrib.h"
#include "posix_fs_fixture.h"

namespace sumbra::testing {
namespace {

namespace fs = std::filesystem;
using platform::kAttrArchive;
using platform::kAttrHidden;

constexpr std::uint64_t kItime = 0x01d0000000000001;

struct FormCase {
  const char* name;
  std::string before;  // the stored bytes; "<none>" for none
  int attr;            // what is set, or what the copy's source has
  std::string after;   // the stored bytes then
};
void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }

std::string CaseName(const ::testing::TestParamInfo<FormCase>& info) { return info.param.name; }

class AttributeChangeForm : public PosixFsTest, public ::testing::WithParamInterface<FormCase> {};

TEST_P(AttributeChangeForm, RewritesTheRecordInItsOwnForm) {
  const FormCase& c = GetParam();
  TempDrives::Write(drives_.Dst() / "F.TXT", "x");
  if (c.before != "<none>") SetXattr(drives_.Dst() / "F.TXT", c.before);

  ASSERT_TRUE(fs_.FileSetAttr("D:\\F.TXT", c.attr)) << fs_.Last().text;
  EXPECT_EQ(GetXattr(drives_.Dst() / "F.TXT"), c.after);
  EXPECT_EQ(fs_.FileGetAttr("D:\\F.TXT"), c.attr);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, AttributeChangeForm,
    ::testing::Values(
        FormCase{"Version5", Version5(0x11, 0x20, kFeb2001), 0x23, Version5(0x11, 0x23, kFeb2001)},
        FormCase{"Version5OtherBitsKept", Version5(0x11, 0x2020, kFeb2001), 0x02,
                 Version5(0x11, 0x2002, kFeb2001)},
        FormCase{"Version5NormalDropped", Version5(0x11, 0x80, kFeb2001), 0x20,
                 Version5(0x11, 0x20, kFeb2001)},
        // An attribute that was not valid says nothing worth keeping; now it is valid.
        FormCase{"Version5AttributeNotValid", Version5(0x10, 0x2004, kFeb2001), 0x01,
                 Version5(0x11, 0x01, kFeb2001)},
        FormCase{"Version4", Version4(0x51, 0x20, kItime, kFeb2001), 0x22,
                 Version4(0x51, 0x22, kItime, kFeb2001)},
        FormCase{"Version3", Version3("0x20", 0x11, 0x20, kFeb2001, 5), 0x27,
                 Version3("0x27", 0x11, 0x27, kFeb2001, 5)},
        // The hex text grows by a byte, which moves the fields to the next 4-byte boundary.
        FormCase{"Version3LongerText", Version3("0x0", 0x11, 0x0, kFeb2001), 0x22,
                 Version3("0x22", 0x11, 0x22, kFeb2001)},
        FormCase{"Version1", Version1("0x20", 0x20, kFeb2001), 0x04,
                 Version1("0x4", 0x04, kFeb2001)},
        FormCase{"Text", "0x22", 0x21, "0x21"},
        FormCase{"TextOtherBitsKept", "0x2020", 0x01, "0x2001"},
        FormCase{"None", "<none>", 0x21, "0x21"}, FormCase{"NeitherForm", "hello", 0x02, "0x2"}),
    CaseName);

using RecordForm = PosixFsTest;

TEST_F(RecordForm, AFoldersRecordKeepsItsFolderBit) {
  fs::create_directories(drives_.Dst() / "DIR");
  SetXattr(drives_.Dst() / "DIR", Version5(0x11, 0x10, kFeb2001));
  ASSERT_TRUE(fs_.FileSetAttr("D:\\DIR", kAttrHidden)) << fs_.Last().text;
  EXPECT_EQ(GetXattr(drives_.Dst() / "DIR"), Version5(0x11, 0x12, kFeb2001));
}

class ReplacementForm : public PosixFsTest, public ::testing::WithParamInterface<FormCase> {};

TEST_P(ReplacementForm, KeepsTheCreationTimeOfTheFileItReplaces) {
  const FormCase& c = GetParam();
  TempDrives::Write(drives_.Src() / "N.TXT", "new");
  SetXattr(drives_.Src() / "N.TXT", platform::FormatDosAttrib(c.attr));
  if (c.before != "<new>") {
    TempDrives::Write(drives_.Dst() / "F.TXT", "old");
    if (c.before != "<none>") SetXattr(drives_.Dst() / "F.TXT", c.before);
  }

  ASSERT_TRUE(fs_.CopyFile("S:\\N.TXT", "D:\\F.TXT")) << fs_.Last().text;
  EXPECT_EQ(TempDrives::Read(drives_.Dst() / "F.TXT"), "new");
  EXPECT_EQ(GetXattr(drives_.Dst() / "F.TXT"), c.after);
  EXPECT_EQ(fs_.FileGetAttr("D:\\F.TXT"), c.attr | kAttrArchive);
}

// The sizes, the change time, other bits and the server's own instantiation time described
// the file that is gone; only the creation time stays with the name.
INSTANTIATE_TEST_SUITE_P(
    Forms, ReplacementForm,
    ::testing::Values(
        FormCase{"Version5", Version5(0x11, 0x20, kFeb2001), 0x22, Version5(0x11, 0x22, kFeb2001)},
        FormCase{"Version5OtherBitsGo", Version5(0x11, 0x2222, kFeb2001), 0x22,
                 Version5(0x11, 0x22, kFeb2001)},
        FormCase{"Version4", Version4(0x51, 0x20, kItime, kFeb2001), 0x24,
                 Version4(0x11, 0x24, 0, kFeb2001)},
        FormCase{"Version3", Version3("0x2020", 0x11, 0x2020, kFeb2001, 3), 0x20,
                 Version3("0x20", 0x11, 0x20, kFeb2001)},
        FormCase{"Version1", Version1("0x20", 0x20, kFeb2001), 0x20,
                 Version1("0x20", 0x20, kFeb2001)},
        // Without a creation time the old record has nothing the new file should keep.
        FormCase{"Version5WithoutTime", Version5(0x01, 0x20, kFeb2001), 0x20, "0x20"},
        FormCase{"Version5ZeroTime", Version5(0x11, 0x20, 0), 0x20, "0x20"},
        FormCase{"Version1ZeroTime", Version1("0x20", 0x20, 0), 0x20, "0x20"},
        FormCase{"TextOtherBitsGo", "0x2020", 0x20, "0x20"},
        FormCase{"None", "<none>", 0x22, "0x22"}, FormCase{"NewFile", "<new>", 0x22, "0x22"}),
    CaseName);

}  // namespace
}  // namespace sumbra::testing

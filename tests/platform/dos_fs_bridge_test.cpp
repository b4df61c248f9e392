// The bridges between host paths and DOS paths the front ends use for the program's own files
// (a script named on the command line, the settings folder), the same on every host: the
// drive whose folder holds the path most closely names it, and HostPath leads back there.
#include <filesystem>

#include "dos_fs_fixture.h"

namespace sumbra::testing {
namespace {

namespace fs = std::filesystem;

struct BridgeCase {
  const char* name;
  const char* below_root;  // the host path below the drives' common folder (UTF-8, '/')
  const char* dos;         // its DOS path; empty: no drive holds it
};

class DosFsBridge : public DosFsTest, public ::testing::WithParamInterface<BridgeCase> {};

TEST_P(DosFsBridge, NamesAHostPathByTheDriveThatHoldsItMostClosely) {
  const BridgeCase& c = GetParam();
  TempDrives::Write(drives_.Src() / "SUB" / "A.TXT", "a");
  TempDrives::Write(drives_.Root() / "other" / "B.TXT", "b");
  const fs::path host = (drives_.Root() / TempDrives::U8(c.below_root)).make_preferred();

  const std::optional<std::string> dos = fs_.DosPathOf(TempDrives::HostText(host));

  if (*c.dos == '\0') {
    EXPECT_FALSE(dos.has_value()) << *dos;
    return;
  }
  ASSERT_TRUE(dos.has_value());
  EXPECT_EQ(*dos, c.dos);
  const std::optional<std::string> back = fs_.HostPath(*dos);
  ASSERT_TRUE(back.has_value());
  EXPECT_TRUE(fs::equivalent(TempDrives::U8(*back), host)) << *back;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, DosFsBridge,
    ::testing::Values(BridgeCase{"InTheInnerDrive", "src/SUB/A.TXT", "S:\\SUB\\A.TXT"},
                      BridgeCase{"TheInnerDrivesFolder", "src", "S:\\"},
                      BridgeCase{"InTheOuterDrive", "other/B.TXT", "T:\\other\\B.TXT"},
                      BridgeCase{"WithDotsOnTheWay", "src/SUB/../SUB/./A.TXT", "S:\\SUB\\A.TXT"},
                      BridgeCase{"AboveEveryDrive", "..", ""}),
    [](const auto& info) { return std::string(info.param.name); });

#ifdef _WIN32
// Windows takes a path in any case: the drive's folder is found in another spelling too.
TEST_F(DosFsTest, AHostPathInAnotherCaseIsInItsDrive) {
  TempDrives::Write(drives_.Src() / "SUB" / "A.TXT", "a");
  std::wstring upper = (drives_.Src() / "SUB" / "A.TXT").make_preferred().wstring();
  for (wchar_t& c : upper) {
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
  }
  EXPECT_EQ(fs_.DosPathOf(TempDrives::HostText(upper)), "S:\\SUB\\A.TXT");
}
#endif

}  // namespace
}  // namespace sumbra::testing

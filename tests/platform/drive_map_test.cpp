// The drive map from the settings file's Drives section when a line of it cannot be taken:
// the letter stays unmapped, and the default map never fills it in.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "platform/dos/dos_layer.h"
#include "platform/host_fs.h"
#include "support/temp_drives.h"

namespace sumbra::platform {
namespace {

using namespace std::string_literals;
using testing::TempDrives;

struct DriveCase {
  const char* name;
  std::string file;
  std::map<char, std::string> mapped;  // letters that must map, with their folders
  std::string unmapped;                // letters that must not map
  std::map<char, int> refused;         // letter to the line refused
};
void PrintTo(const DriveCase& c, std::ostream* os) { *os << c.name; }

class DriveMapTable : public ::testing::TestWithParam<DriveCase> {
 protected:
  TempDrives temp_;
};

TEST_P(DriveMapTable, UnusableLineLeavesItsLetterUnmapped) {
  const DriveCase& c = GetParam();
  const std::filesystem::path ini = temp_.Root() / "Sumbra.ini";
  TempDrives::Write(ini, c.file);
  const ProfileFile profile(ini.string());
  const DriveMap drives = DriveMapFromProfile(profile);
  for (const auto& [letter, folder] : c.mapped) {
    EXPECT_EQ(drives.count(letter) ? drives.at(letter) : "(unmapped)", folder) << letter;
  }
  for (char letter : c.unmapped) EXPECT_EQ(drives.count(letter), 0u) << letter;
  EXPECT_EQ(RefusedDriveLines(profile), c.refused);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, DriveMapTable,
    ::testing::Values(
        // Read shortened at the NUL, S: would be /x/data and DEL S:\*.* would empty it.
        DriveCase{.name = "NulInTheFolder",
                  .file = "[Drives]\r\nS=/x/data\0/sub\r\nD=/y\r\n"s,
                  .mapped = {{'D', "/y"}},
                  .unmapped = "S",
                  .refused = {{'S', 2}}},
        DriveCase{.name = "ControlByteInALowerCaseLetterLine",
                  .file = "[drives]\ns=/x\x01y\nD=/y\n",
                  .mapped = {{'D', "/y"}},
                  .unmapped = "S",
                  .refused = {{'S', 2}}},
        // With no usable line left the default map fills in, but not for the refused letter:
        // C: must never become the home folder when the user's own C= line was refused.
        DriveCase{.name = "OnlyLineRefused",
                  .file = "[Drives]\nC=/data\0/sub\n"s,
                  .mapped = {{'Z', "/"}},
                  .unmapped = "C",
                  .refused = {{'C', 2}}},
        DriveCase{.name = "RelativeFolder",
                  .file = "[Drives]\nC=relative\n",
                  .mapped = {{'Z', "/"}},
                  .unmapped = "C",
                  .refused = {}},
        DriveCase{.name = "RefusedLineOfAnotherSection",
                  .file = "[Drives]\nS=/s\n[Other]\nT=/t\0\n"s,
                  .mapped = {{'S', "/s"}},
                  .unmapped = "T",
                  .refused = {}}),
    [](const ::testing::TestParamInfo<DriveCase>& info) { return info.param.name; });

// Links out of a drive are followed only for the letters the LinksOut section turns on.
TEST(LinksOut, OnlyTheLettersTurnedOn) {
  TempDrives temp;
  const std::filesystem::path ini = temp.Root() / "Sumbra.ini";
  TempDrives::Write(ini, "[Drives]\nC=/c\nD=/d\n[LinksOut]\nd=1\nC=0\nEE=1\n1=1\n");
  EXPECT_EQ(LinksOutFromProfile(ProfileFile(ini.string())), (std::set<char>{'D'}));
  TempDrives::Write(ini, "[Drives]\nC=/c\n");
  EXPECT_TRUE(LinksOutFromProfile(ProfileFile(ini.string())).empty());
}

}  // namespace
}  // namespace sumbra::platform

// A DOS path that names an existing file in another spelling reaches that file and leaves its
// name as it is on disk, on every backend: a host that finds names in any case itself must
// not let a replace or a new content rename the file to the spelling of the script.
#include <functional>

#include "dos_fs_fixture.h"

namespace sumbra::testing {
namespace {

struct SpellingCase {
  const char* name;
  std::function<bool(ErrorKeepingFs&)> change;  // through D:\data.txt
  const char* content;                          // of the file afterwards
};

class DosFsSpelling : public DosFsTest, public ::testing::WithParamInterface<SpellingCase> {};

TEST_P(DosFsSpelling, AnotherSpellingKeepsTheNameOnDisk) {
  const SpellingCase& c = GetParam();
  TempDrives::Write(drives_.Src() / "NEW.TXT", "new");
  TempDrives::Write(drives_.Dst() / "DATA.TXT", "old");

  ASSERT_TRUE(c.change(fs_)) << fs_.Last().text;

  EXPECT_EQ(HostNames(drives_.Dst()), std::vector<std::string>{"DATA.TXT"});
  EXPECT_EQ(TempDrives::Read(drives_.Dst() / "DATA.TXT"), c.content);
}

INSTANTIATE_TEST_SUITE_P(Changes, DosFsSpelling,
                         ::testing::Values(SpellingCase{"Replace",
                                                        [](ErrorKeepingFs& fs) {
                                                          return fs.CopyFile("S:\\NEW.TXT",
                                                                             "D:\\data.txt");
                                                        },
                                                        "new"},
                                           SpellingCase{"Create",
                                                        [](ErrorKeepingFs& fs) {
                                                          const int handle =
                                                              fs.FileCreate("D:\\data.txt");
                                                          if (handle < 0) return false;
                                                          fs.FileClose(handle);
                                                          return true;
                                                        },
                                                        ""}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sumbra::testing

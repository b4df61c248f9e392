// A nightly run as root over a folder another user owns: that user's link from D:\SHARED\SUB to
// a root-only folder outside every drive must not let COPY, XCOPY, MOVE or DEL reach it, nor a
// listing show it. Each run says it did not do what it was asked, and names the link's cause.
#include <sys/stat.h>
#include <unistd.h>

#include "cli_fixture.h"
#include "support/unprivileged.h"

namespace sumbra::testing {
namespace {

namespace fs = std::filesystem;

struct LinkOutCase {
  const char* name;
  const char* line;  // a script line, or the folder a listing is asked for
  bool listing = false;
};
void PrintTo(const LinkOutCase& c, std::ostream* os) { *os << c.name; }

class LinkOutTest : public CliTest, public ::testing::WithParamInterface<LinkOutCase> {
 protected:
  // Everything in the root-only folder, with content and mode.
  std::map<std::string, std::string> Secret() const {
    std::map<std::string, std::string> seen;
    for (const auto& entry : fs::directory_iterator(drives.Root() / "secret")) {
      struct stat st {};
      ::lstat(entry.path().c_str(), &st);
      seen[entry.path().filename().string()] =
          std::to_string(st.st_mode) + ":" + TempDrives::Read(entry.path());
    }
    return seen;
  }
};

TEST_P(LinkOutTest, ReachesNothingOutsideTheDrive) {
  const LinkOutCase& c = GetParam();
  const fs::path secret = drives.Root() / "secret";
  fs::create_directory(secret);
  TempDrives::Write(secret / "PASSWD", "root only", kMarch4);
  ::chmod((secret / "PASSWD").c_str(), 0600);
  ::chmod(secret.c_str(), 0700);
  TempDrives::Write(drives.Src() / "PASSWD", "replaced", kApril3);
  fs::create_directory(drives.Src() / "SUB");
  TempDrives::Write(drives.Src() / "SUB" / "PASSWD", "replaced", kApril3);
  const fs::path shared = drives.Dst() / "SHARED";
  fs::create_directory(shared);
  fs::create_directory_symlink(secret, shared / "SUB");
  if (::geteuid() == 0) {
    ASSERT_EQ(::lchown(shared.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::lchown((shared / "SUB").c_str(), kNobody, kNobody), 0);
  }
  const auto before = Secret();

  CliRun run = RunCli(
      Args(c.listing ? std::vector<std::string>{"list", c.line}
                     : std::vector<std::string>{"exec", "--real", "--answer", "all", c.line}));

  EXPECT_NE(run.exit_code, 0) << run.err;
  EXPECT_NE(run.err.find("ドライブの外を指すリンクです"), std::string::npos) << run.err;
  EXPECT_EQ(Secret(), before);
  if (c.listing) {
    EXPECT_EQ(run.out.find("PASSWD"), std::string::npos) << run.out;
  }
  // A move whose copy was refused keeps its source.
  EXPECT_EQ(TempDrives::Read(drives.Src() / "PASSWD"), "replaced");
}

INSTANTIATE_TEST_SUITE_P(Commands, LinkOutTest,
                         ::testing::Values(LinkOutCase{"Copy", "COPY S:\\PASSWD D:\\SHARED\\SUB\\"},
                                           LinkOutCase{"Xcopy", "XCOPY S:\\ D:\\SHARED\\"},
                                           LinkOutCase{"Move", "MOVE S:\\PASSWD D:\\SHARED\\SUB\\"},
                                           LinkOutCase{"Delete", "DEL D:\\SHARED\\SUB\\*.*"},
                                           LinkOutCase{"List", "D:\\SHARED\\SUB\\", true}),
                         [](const ::testing::TestParamInfo<LinkOutCase>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace sumbra::testing

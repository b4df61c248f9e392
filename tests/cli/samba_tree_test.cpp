// A tree that a Windows PC wrote through a real Samba server: the program's listing shows
// the attributes Samba stored, and its copies over Samba's files keep the creation time Samba
// shows for them.
#include <gtest/gtest.h>

#include <optional>

#include "cli/cli_fixture.h"
#include "support/samba_server.h"

namespace sumbra::testing {
namespace {

using Lines = std::vector<std::string>;

// 2001-02-03 04:05:06 UTC, the creation time the PC's files are given.
constexpr const char* kCreated = "Sat Feb  3 04:05:06 2001 UTC";

class SambaTreeTest : public CliTest {
 protected:
  void SetUp() override {
    if (std::string missing = SambaServer::Missing(); !missing.empty()) GTEST_SKIP() << missing;
    server_.emplace(drives.Dst());
    ASSERT_EQ(server_->Problem(), "");
  }

  void Smb(const std::string& commands) {
    SambaServer::ClientRun run = server_->Client(commands);
    ASSERT_EQ(run.exit_code, 0) << commands << "\n" << run.output;
  }
  // A file the PC puts on the share, created on 3 February 2001 and last written on
  // 4 March 2021 (shown as 21-03-04 05:06), with Samba's attribute modes set when given.
  void PcPuts(const std::string& name, const std::string& content, const std::string& modes = "") {
    const std::filesystem::path upload = drives.Root() / "upload";
    TempDrives::Write(upload, content);
    std::string commands = "put \"" + upload.string() + "\" \"" + name + "\"; utimes \"" + name +
                           "\" 2001:02:03-04:05:06 -1 2021:03:04-05:06:08 -1";
    if (!modes.empty()) commands += "; setmode \"" + name + "\" " + modes;
    Smb(commands);
  }
  std::string CreatedAsShown(const std::string& name) {
    std::optional<SambaInfo> info = server_->Info(name);
    return info ? info->create_time : "<nothing shown>";
  }

  std::optional<SambaServer> server_;
};

struct TreeListCase {
  const char* name;
  std::vector<std::string> options;
  Lines rows;
};
void PrintTo(const TreeListCase& c, std::ostream* os) { *os << c.name; }

class SambaTreeList : public SambaTreeTest, public ::testing::WithParamInterface<TreeListCase> {};

TEST_P(SambaTreeList, ShowsTheAttributesSambaStored) {
  Smb("mkdir Sub");
  PcPuts("Plain.txt", "plain");
  PcPuts("hidden.txt", "hidden", "+h");
  PcPuts("ReadOnly.txt", "read only", "+r");
  PcPuts("system.dat", "sys", "+s");
  PcPuts("all.dat", "every bit", "+rhs");
  PcPuts("Sub\\inner.txt", "inner", "+h");
  Smb("utimes Sub -1 -1 2021:03:04-05:06:08 -1");

  std::vector<std::string> args = {"list", "--format", "tsv"};
  args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
  args.push_back("D:\\");
  CliRun run = RunCli(Args(args));

  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.OutLines(), GetParam().rows);
}

INSTANTIATE_TEST_SUITE_P(Masks, SambaTreeList,
                         ::testing::Values(
                             // The default mask leaves hidden and system files out.
                             TreeListCase{"Default",
                                          {},
                                          {"D:\\PLAIN.TXT\t21-03-04 05:06\t-----------5\t   ",
                                           "D:\\READONLY.TXT\t21-03-04 05:06\t-----------9\t  R",
                                           "2 個 14 ﾊﾞｲﾄのファイルがあります\t\t\t"}},
                             TreeListCase{"Everything",
                                          {"--attr", "63"},
                                          {"D:\\ALL.DAT\t21-03-04 05:06\t-----------9\tSHR",
                                           "D:\\HIDDEN.TXT\t21-03-04 05:06\t-----------6\t H ",
                                           "D:\\PLAIN.TXT\t21-03-04 05:06\t-----------5\t   ",
                                           "D:\\READONLY.TXT\t21-03-04 05:06\t-----------9\t  R",
                                           "D:\\SUB\t21-03-04 05:06\t-----------0\t   ",
                                           "D:\\SYSTEM.DAT\t21-03-04 05:06\t-----------3\tS  ",
                                           "6 個 32 ﾊﾞｲﾄのファイルがあります\t\t\t"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The three commands that write over a file all keep the creation time Samba shows for it.
struct OverwriteCase {
  const char* name;
  const char* line;
};
void PrintTo(const OverwriteCase& c, std::ostream* os) { *os << c.name; }

class SambaOverwrite : public SambaTreeTest, public ::testing::WithParamInterface<OverwriteCase> {};

TEST_P(SambaOverwrite, KeepsTheCreationTimeSambaShows) {
  PcPuts("Report.txt", "old");
  ASSERT_EQ(CreatedAsShown("Report.txt"), kCreated);
  TempDrives::Write(drives.Src() / "REPORT.TXT", "new report", kApril3);  // newer than the PC's

  CliRun run = RunCli(Args({"exec", "--real", GetParam().line}));

  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(TempDrives::Read(drives.Dst() / "Report.txt"), "new report");
  EXPECT_EQ(CreatedAsShown("Report.txt"), kCreated);
}

INSTANTIATE_TEST_SUITE_P(Commands, SambaOverwrite,
                         ::testing::Values(OverwriteCase{"Replace", "REPLACE S:\\REPORT.TXT D:\\"},
                                           OverwriteCase{"Copy", "COPY S:\\REPORT.TXT D:\\"},
                                           OverwriteCase{"Move", "MOVE S:\\REPORT.TXT D:\\"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sumbra::testing

// The command line holds no row it has printed: a run of a million files must need no more
// memory than one of ten, so each row leaves the table once it is on stdout.
#include "cli/result_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/progress_line.h"
#include "platform/host_fs.h"
#include "results/result_log.h"
#include "support/temp_drives.h"
#include "support/test_host.h"

namespace sumbra::testing {
namespace {

// stdout into a file for as long as it lives.
class CapturedStdout {
 public:
  explicit CapturedStdout(const std::filesystem::path& file) : saved_(::dup(STDOUT_FILENO)) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, STDOUT_FILENO);
    ::close(fd);
  }
  ~CapturedStdout() { Restore(); }
  void Restore() {
    if (saved_ < 0) return;
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
    saved_ = -1;
  }

 private:
  int saved_;
};

std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class ResultStreamTest : public ::testing::Test {
 protected:
  TempDrives drives;
  std::unique_ptr<platform::DosFs> fs = platform::MakeHostFs(drives.Drives());
  TestHost host;
  Session s{*fs, host};
  std::filesystem::path out = drives.Root() / "stdout.tsv";
};

TEST_F(ResultStreamTest, PrintedRowsLeaveTheTableAndTheRowInPlaceStays) {
  const std::string title = s.results.Cell(kNameColumn, 0);
  std::string printed;
  {
    CapturedStdout capture(out);
    cli::ProgressLine progress(s, false);
    cli::ResultStream stream(s, cli::OutputFormat::Tsv, progress);
    ClearResults(s);
    for (int i = 0; i < 3000; ++i) {
      AddResultRow(s, "S:\\DIR\\F" + std::to_string(i) + ".TXT", "97-11-03 09:05", "--------1234",
                   "   ");
    }
    AddResultLine(s, "3000 files");
    // The listing's summary sits at the cursor itself: printed where the results would come
    // up, and kept, since it may be written again in place.
    s.results.SetCell(kNameColumn, s.state.ResultRow, "summary");
    ShowResults(s);
    stream.Flush();
    for (int row = 1; row < s.state.ResultRow; ++row) {
      for (int column = 0; column < ResultTable::kColumns; ++column) {
        ASSERT_EQ(s.results.Cell(column, row), "") << "row " << row << " column " << column;
      }
    }
    EXPECT_EQ(s.results.Cell(kNameColumn, s.state.ResultRow), "summary");
    EXPECT_EQ(s.results.Cell(kNameColumn, 0), title) << "the titles are no printed row";
    capture.Restore();
    printed = ReadAll(out);
  }
  EXPECT_EQ(printed.rfind("S:\\DIR\\F0.TXT\t97-11-03 09:05\t--------1234\t   \n", 0), 0u);
  EXPECT_NE(printed.find("S:\\DIR\\F2999.TXT\t"), std::string::npos);
  const std::string tail = "3000 files\t\t\t\nsummary\t\t\t\n";
  ASSERT_GE(printed.size(), tail.size());
  EXPECT_EQ(printed.substr(printed.size() - tail.size()), tail) << "each row once, in order";
}

}  // namespace
}  // namespace sumbra::testing

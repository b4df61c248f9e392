// A move deletes its source only once the copy is on disk: the copies of a folder are flushed
// together, and when that fails every one of their sources stays. Copies that delete nothing
// ask for no flush. Rows, prompts and stops come as when each file is moved on its own.
#include <gtest/gtest.h>

#include "support/cp932_text.h"
#include "support/fault_injecting_volume.h"
#include "transfer_fixture.h"

namespace sumbra::testing {
namespace {

// The DOS layer over volumes whose disk may refuse to flush; these tests are built for POSIX
// volumes alone.
struct FlushFaults {
  std::shared_ptr<VolumeFaults> faults_ = std::make_shared<VolumeFaults>();
};
class FaultyDiskTest : protected FlushFaults, public TransferTest {
 protected:
  FaultyDiskTest()
      : TransferTest([faults = faults_](const platform::DriveMap& drives) {
          return FaultInjectingVolume::Drives(drives, faults);
        }) {}
};

constexpr int kMove = 4;

struct UnflushedCase {
  const char* label;
  bool destination_exists;
};

void PrintTo(const UnflushedCase& c, std::ostream* os) { *os << c.label; }

class UnflushedMoveTest : public FaultyDiskTest,
                          public ::testing::WithParamInterface<UnflushedCase> {};

TEST_P(UnflushedMoveTest, KeepsEverySourceOfTheBatch) {
  Src("A.TXT", "moved a");
  Src("B.TXT", "moved b");
  if (GetParam().destination_exists) Dst("A.TXT", "old a", 4);
  faults_->fail_flushes = true;
  Mode(kMove);
  SumbraMain(s_);

  // Both copies were made before the one flush that failed, and neither source was deleted.
  EXPECT_EQ(TempDrives::Read(drives_.Src() / "A.TXT"), "moved a");
  EXPECT_EQ(TempDrives::Read(drives_.Src() / "B.TXT"), "moved b");
  EXPECT_EQ(ReadDst("A.TXT"), "moved a");
  EXPECT_EQ(ReadDst("B.TXT"), "moved b");
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{ToCp932("D:\\A.TXTの移動は失敗しました")});
  EXPECT_EQ(Rows(), std::vector<std::string>{ToCp932("移動したファイルはありません")});
  EXPECT_FALSE(st().DeleteStep);
  EXPECT_FALSE(st().ScriptOk);

  // Once the disk takes the flush again, the next move goes through.
  faults_->fail_flushes = false;
  host_.boxes.clear();
  st().ScriptOk = true;
  SumbraMain(s_);
  EXPECT_TRUE(host_.boxes.empty());
  EXPECT_FALSE(SrcHas("A.TXT"));
  EXPECT_FALSE(SrcHas("B.TXT"));
  EXPECT_EQ(ReadDst("A.TXT"), "moved a");
  EXPECT_EQ(ReadDst("B.TXT"), "moved b");
}

INSTANTIATE_TEST_SUITE_P(Destinations, UnflushedMoveTest,
                         ::testing::Values(UnflushedCase{"OverAnOldFile", true},
                                           UnflushedCase{"ToANewName", false}),

                         [](const auto& info) { return std::string(info.param.label); });

struct NoFlushCase {
  const char* label;
  int mode;
  bool virtual_run;
  bool source_stays;
};

void PrintTo(const NoFlushCase& c, std::ostream* os) { *os << c.label; }

class NoFlushTest : public FaultyDiskTest, public ::testing::WithParamInterface<NoFlushCase> {};

TEST_P(NoFlushTest, RunsWhereTheDiskCannotFlush) {
  Src("A.TXT", "content");
  Src("SUB/B.TXT", "below");
  faults_->fail_flushes = true;
  Mode(GetParam().mode);
  if (GetParam().virtual_run) Virtual();
  SumbraMain(s_);

  EXPECT_TRUE(host_.boxes.empty()) << BoxTexts().front();
  EXPECT_EQ(st().DoneTotal, GetParam().mode == 3 ? 2 : 1);
  EXPECT_EQ(SrcHas("A.TXT"), GetParam().source_stays);
  EXPECT_EQ(DstHas("A.TXT"), !GetParam().virtual_run);
}

INSTANTIATE_TEST_SUITE_P(Modes, NoFlushTest,
                         ::testing::Values(NoFlushCase{"Copy", 2, false, true},
                                           NoFlushCase{"CopyWithSubfolders", 3, false, true},
                                           NoFlushCase{"VirtualMove", 4, true, true}),
                         [](const auto& info) { return std::string(info.param.label); });

// A stop that comes between the copies of a folder and their deletes.
struct BatchStop {
  const char* label;
  bool read_only_b;       // D:\B.TXT is read-only and the prompt for it is cancelled
  int cancel_at_process;  // the message turn at which Cancel is pressed; 0: none
  std::vector<std::string> rows;
  bool a_source_stays;
};

void PrintTo(const BatchStop& c, std::ostream* os) { *os << c.label; }

class BatchStopTest : public TransferTest, public ::testing::WithParamInterface<BatchStop> {};

TEST_P(BatchStopTest, KeepsTheOrderOfRowsPromptsAndStops) {
  const BatchStop& c = GetParam();
  Src("A.TXT", "a");
  Src("B.TXT", "b");
  Src("C.TXT", "c");
  if (c.read_only_b) {
    Dst("B.TXT", "old b");
    ASSERT_TRUE(fs_.FileSetAttr("D:\\B.TXT", platform::kAttrReadOnly));
    st().ReadOnlyPolicy = kPolicyAsk;
    host_.answers.push_back(BoxAnswer::Cancel);
  }
  host_.on_process = [&] {
    if (host_.process_calls == c.cancel_at_process) st().StopFlag = kStop;
  };
  Mode(kMove);
  SumbraMain(s_);

  std::vector<std::string> rows;
  for (const auto& row : c.rows) rows.push_back(ToCp932(row));
  EXPECT_EQ(Rows(), rows);
  EXPECT_EQ(SrcHas("A.TXT"), c.a_source_stays);
  EXPECT_EQ(ReadDst("A.TXT"), "a");  // the copy is whole either way
  EXPECT_TRUE(SrcHas("B.TXT"));
  EXPECT_TRUE(SrcHas("C.TXT"));
  EXPECT_FALSE(DstHas("C.TXT"));  // the pass stopped before it
  if (c.read_only_b) {
    EXPECT_EQ(ReadDst("B.TXT"), "old b");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Stops, BatchStopTest,
    ::testing::Values(
        // As file by file: A.TXT is moved and recorded before the prompt for B.TXT.
        BatchStop{"PromptCancelledAfterAMove",
                  true,
                  0,
                  {"S:\\A.TXT", "1 個 1 ﾊﾞｲﾄのファイルを移動しました"},
                  false},
        // Cancel once A.TXT is copied, before its delete: its source stays.
        BatchStop{"CancelBeforeTheDeletes", false, 2, {"移動したファイルはありません"}, true}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace sumbra::testing

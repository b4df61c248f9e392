// A move deletes its source only once the copy is on disk: a copy that cannot be flushed is
// a failed copy, and the source stays. Copies that delete nothing ask for no flush.
#include <gtest/gtest.h>

#include "platform/posix_fs.h"
#include "support/cp932_text.h"
#include "transfer_fixture.h"

namespace sumbra::testing {
namespace {

// The flush fault is a hook of the POSIX backend, so these tests are built for it alone.
platform::PosixFs& PosixBackend(platform::DosFs& fs) { return static_cast<platform::PosixFs&>(fs); }

struct UnflushedCase {
  const char* label;
  bool destination_exists;
};

void PrintTo(const UnflushedCase& c, std::ostream* os) { *os << c.label; }

class UnflushedMoveTest : public TransferTest,
                          public ::testing::WithParamInterface<UnflushedCase> {};

TEST_P(UnflushedMoveTest, KeepsEverySourceAndTheOldDestination) {
  Src("A.TXT", "moved a");
  Src("B.TXT", "moved b");
  if (GetParam().destination_exists) Dst("A.TXT", "old a", 4);
  PosixBackend(fs_).FailFlushesForTesting(true);
  Mode(4);
  SumbraMain(s_);

  EXPECT_TRUE(SrcHas("A.TXT"));
  EXPECT_TRUE(SrcHas("B.TXT"));
  EXPECT_EQ(TempDrives::Read(drives_.Src() / "A.TXT"), "moved a");
  if (GetParam().destination_exists) {
    EXPECT_EQ(ReadDst("A.TXT"), "old a");
    EXPECT_EQ(TempDrives::MTime(drives_.Dst() / "A.TXT"), kBaseTime + 4);
  } else {
    EXPECT_FALSE(DstHas("A.TXT"));
  }
  EXPECT_FALSE(DstHas("B.TXT"));  // the failure stopped the pass
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{ToCp932("D:\\A.TXTの移動は失敗しました")});
  EXPECT_EQ(Rows(), std::vector<std::string>{ToCp932("移動したファイルはありません")});
  EXPECT_FALSE(st().DeleteStep);
  EXPECT_FALSE(st().ScriptOk);

  // Once the disk takes the flush again, the next move goes through.
  PosixBackend(fs_).FailFlushesForTesting(false);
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

class NoFlushTest : public TransferTest, public ::testing::WithParamInterface<NoFlushCase> {};

TEST_P(NoFlushTest, RunsWhereTheDiskCannotFlush) {
  Src("A.TXT", "content");
  Src("SUB/B.TXT", "below");
  PosixBackend(fs_).FailFlushesForTesting(true);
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

}  // namespace
}  // namespace sumbra::testing

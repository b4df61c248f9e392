// A source that another program changes while the pass has it in hand: the pass never
// deletes a source that is not the file it copied, never lets a torn copy stand for it, and
// names the source when the source is what failed. A file abandoned halfway stops the pass.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/dos/dos_layer.h"
#include "support/cp932_text.h"
#include "transfer_fixture.h"

namespace sumbra::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kMove = 4;
constexpr int kCopy = 2;

std::string Big() { return std::string(20 << 20, 'b'); }  // three chunks

std::vector<std::string> Temporaries(const fs::path& folder) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    if (name.rfind(".sumbra-copy-", 0) == 0) found.push_back(name);
  }
  return found;
}

struct LateChange {
  const char* label;
  std::function<void(const fs::path& source, const fs::path& root)> change;
  const char* source_after;
};

class MoveOfAChangedSourceTest : public TransferTest,
                                 public ::testing::WithParamInterface<LateChange> {};

TEST_P(MoveOfAChangedSourceTest, KeepsTheSourceWhenItChangedAfterItsCopy) {
  const LateChange& c = GetParam();
  Src("A.TXT", "copied");
  Src("B.TXT", "next");
  bool changed = false;
  fs_.BeforeEachDelete([&] {
    if (!changed) c.change(drives_.Src() / "A.TXT", drives_.Root());
    changed = true;
  });
  Mode(kMove);
  SumbraMain(s_);

  EXPECT_EQ(TempDrives::Read(drives_.Src() / "A.TXT"), c.source_after);
  EXPECT_EQ(ReadDst("A.TXT"), "copied");
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{ToCp932("S:\\A.TXTの移動は失敗しました")});
  EXPECT_EQ(host_.failure_reasons, std::vector<std::string>{ToCp932("コピーの後で変更されました")});
  // The front ends learn the path and the step from the record, never from the text.
  ASSERT_EQ(host_.failures.size(), 1u);
  EXPECT_EQ(host_.failures[0].path, "S:\\A.TXT");
  EXPECT_EQ(host_.failures[0].operation, ToCp932("移動"));
  EXPECT_EQ(host_.failures[0].step, FailedStep::kDelete);
  EXPECT_EQ(st().StopFlag, kStop);
  // The pass stopped there: B.TXT was copied with A.TXT, before their one flush, and its
  // source stays.
  EXPECT_EQ(TempDrives::Read(drives_.Src() / "B.TXT"), "next");
  EXPECT_EQ(ReadDst("B.TXT"), "next");
  EXPECT_EQ(Rows(), std::vector<std::string>{ToCp932("移動したファイルはありません")});
}

INSTANTIATE_TEST_SUITE_P(
    Changes, MoveOfAChangedSourceTest,
    ::testing::Values(LateChange{"Appended",
                                 [](const fs::path& p, const fs::path&) {
                                   std::ofstream(p, std::ios::binary | std::ios::app) << " more";
                                 },
                                 "copied more"},
                      LateChange{"RenamedOver",
                                 [](const fs::path& p, const fs::path& root) {
                                   TempDrives::Write(root / "new.txt", "uncopied");
                                   fs::rename(root / "new.txt", p);
                                 },
                                 "uncopied"}),
    [](const auto& info) { return std::string(info.param.label); });

// The pass lets events be handled once per entry before its copy, then between chunks; the
// second turn is inside the first file's copy.
constexpr int kTurnInsideTheCopy = 2;

TEST_F(TransferTest, MoveOfASourceCutWhileCopiedKeepsBothFiles) {
  Src("BIG.BIN", Big());
  Dst("BIG.BIN", "old destination", 4);
  host_.on_process = [&] {
    if (host_.process_calls == kTurnInsideTheCopy)
      fs::resize_file(drives_.Src() / "BIG.BIN", 8 << 20);
  };
  Mode(kMove);
  SumbraMain(s_);

  EXPECT_EQ(fs::file_size(drives_.Src() / "BIG.BIN"), std::uintmax_t{8 << 20});
  EXPECT_EQ(ReadDst("BIG.BIN"), "old destination");
  EXPECT_EQ(TempDrives::MTime(drives_.Dst() / "BIG.BIN"), kBaseTime + 4);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{ToCp932("S:\\BIG.BINの移動は失敗しました")});
  EXPECT_EQ(host_.failure_reasons, std::vector<std::string>{ToCp932("コピー中に変更されました")});
  ASSERT_EQ(host_.failures.size(), 1u);
  EXPECT_EQ(host_.failures[0].step, FailedStep::kCopy);
  EXPECT_EQ(Rows(), std::vector<std::string>{ToCp932("移動したファイルはありません")});
  EXPECT_TRUE(Temporaries(drives_.Dst()).empty());
}

TEST_F(TransferTest, ASourceThatVanishedIsNamedInTheFailure) {
  Src("A.TXT", "gone before its copy");
  Src("B.TXT", "next");
  host_.on_process = [&] {
    if (host_.process_calls == 1) fs::remove(drives_.Src() / "A.TXT");
  };
  Mode(kCopy);
  SumbraMain(s_);

  EXPECT_EQ(BoxTexts(), std::vector<std::string>{ToCp932("S:\\A.TXTのコピーは失敗しました")});
  EXPECT_EQ(host_.failure_reasons, std::vector<std::string>{ToCp932("ファイルが見つかりません")});
  EXPECT_EQ(st().StopFlag, kStop);
  EXPECT_FALSE(DstHas("A.TXT"));
  EXPECT_FALSE(DstHas("B.TXT"));
}

TEST_F(TransferTest, AnAbandonedFileKeepsTheOldDestinationAndStopsThePass) {
  Src("BIG.BIN", Big());
  Src("NEXT.TXT", "next");
  Dst("BIG.BIN", "old destination", 4);
  host_.on_process = [&] {
    if (host_.process_calls == kTurnInsideTheCopy) {
      st().StopFlag = kStop;  // what a front end does when the user insists
      st().AbandonFile = true;
    }
  };
  Mode(kCopy);
  SumbraMain(s_);

  EXPECT_EQ(ReadDst("BIG.BIN"), "old destination");
  EXPECT_EQ(TempDrives::MTime(drives_.Dst() / "BIG.BIN"), kBaseTime + 4);
  EXPECT_FALSE(DstHas("NEXT.TXT"));
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{ToCp932("D:\\BIG.BINのコピーは失敗しました")});
  EXPECT_EQ(host_.failure_reasons, std::vector<std::string>{ToCp932("中止しました")});
  EXPECT_EQ(host_.process_calls, kTurnInsideTheCopy);  // not one chunk more
  EXPECT_TRUE(Temporaries(drives_.Dst()).empty());

  // The next pass starts afresh and copies the file whole.
  host_.on_process = nullptr;
  host_.boxes.clear();
  SumbraMain(s_);
  EXPECT_TRUE(host_.boxes.empty());
  EXPECT_EQ(ReadDst("BIG.BIN"), Big());
}

}  // namespace
}  // namespace sumbra::testing

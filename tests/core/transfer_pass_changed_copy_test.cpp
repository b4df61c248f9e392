// A move deletes a source only while its copy is still the one the move made: a copy that
// another program overwrote, cut, removed or replaced between its copy and its source's
// delete keeps that source, fails as a failed copy and stops the pass. The batched copies of
// a folder wait for their flush, so the time in which another program can reach them is long.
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

// Where the other program's change comes, counted in the order the pass visits the files.
enum class When {
  kBeforeCopyOf,   // in the message turn before the copy of the file at `at`
  kInsideCopyOf,   // in the message turn between two chunks of the copy of the file at `at`
  kBeforeDeleteOf  // just before the delete of the source at `at`
};

// What it does to the copy of the file at `victim`.
enum class Change {
  kOverwrite,  // new bytes in place: same file, same size, only its time tells
  kTruncate,
  kRemove,
  kReplace  // another file with the same bytes and time renamed over it
};

struct ChangedCopyCase {
  const char* label;
  int files;
  int victim;  // 1-based, in visit order
  When when;
  int at;  // 1-based, in visit order
  Change change;
};
void PrintTo(const ChangedCopyCase& c, std::ostream* os) { *os << c.label; }

std::string ContentOf(const std::string& name) { return "the content of " + name; }

void ChangeCopy(const fs::path& copy, Change change) {
  switch (change) {
    case Change::kOverwrite: {
      std::fstream file(copy, std::ios::in | std::ios::out | std::ios::binary);
      file.seekp(0);
      file << "THE";
      break;
    }
    case Change::kTruncate:
      fs::resize_file(copy, 3);
      break;
    case Change::kRemove:
      fs::remove(copy);
      break;
    case Change::kReplace: {
      const fs::path other = copy.parent_path() / "other-program.tmp";
      fs::copy_file(copy, other);
      fs::last_write_time(other, fs::last_write_time(copy));
      fs::rename(other, copy);
      break;
    }
  }
}

class ChangedCopyTest : public TransferTest, public ::testing::WithParamInterface<ChangedCopyCase> {
 protected:
  // The names of S:\ in the order a search gives them, which is the order the pass visits.
  std::vector<std::string> SearchOrder() {
    std::vector<std::string> names;
    platform::SearchRec rec;
    for (int found = fs_.FindFirst("S:\\*.*", st().AttrMask, rec); found == 0;
         found = fs_.FindNext(rec)) {
      names.push_back(rec.Name);
    }
    fs_.FindClose(rec);
    return names;
  }
};

TEST_P(ChangedCopyTest, KeepsItsSourceAndStops) {
  const ChangedCopyCase& c = GetParam();
  for (int i = 1; i <= c.files; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%03d.TXT", i);
    Src(name, ContentOf(name));
  }
  Mode(kMove);
  const std::vector<std::string> order = SearchOrder();
  ASSERT_EQ(order.size(), static_cast<std::size_t>(c.files));
  const std::string at_name = order[c.at - 1];
  const std::string victim = order[c.victim - 1];
  if (c.when == When::kInsideCopyOf) {
    // More than one chunk, so its copy turns the message loop before it ends.
    TempDrives::Write(drives_.Src() / at_name, std::string(9 << 20, 'b'), kBaseTime);
  }
  const fs::path victim_copy = drives_.Dst() / victim;

  bool changed = false;
  auto change_once = [&] {
    if (changed) return;
    changed = true;
    ASSERT_TRUE(fs::exists(victim_copy)) << "the copy is made before it is changed";
    ChangeCopy(victim_copy, c.change);
  };
  host_.on_process = [&] {
    if (st().SearchRec.Name != at_name) return;
    if (c.when == When::kBeforeCopyOf && !s_.progress.InFile()) change_once();
    if (c.when == When::kInsideCopyOf && s_.progress.InFile()) change_once();
  };
  int deletes = 0;
  fs_.BeforeEachDelete([&] {
    if (c.when == When::kBeforeDeleteOf && ++deletes == c.at) change_once();
  });
  SumbraMain(s_);
  ASSERT_TRUE(changed);

  // The files before it are moved, in order; it keeps its source and is told as a failed copy.
  std::vector<std::string> moved;
  for (int i = 0; i + 1 < c.victim; ++i) {
    const std::string& name = order[i];
    EXPECT_FALSE(SrcHas(name)) << name;
    EXPECT_EQ(ReadDst(name), ContentOf(name));
    moved.push_back("S:\\" + name);
  }
  std::vector<std::string> rows = Rows();
  ASSERT_FALSE(rows.empty());
  rows.pop_back();  // the summary
  EXPECT_EQ(rows, moved);
  EXPECT_EQ(TempDrives::Read(drives_.Src() / victim), ContentOf(victim));
  EXPECT_EQ(BoxTexts(),
            std::vector<std::string>{"D:\\" + victim + ToCp932("の移動は失敗しました")});
  EXPECT_EQ(host_.failure_reasons,
            std::vector<std::string>{ToCp932("コピー先が移動の途中で変更されました")});
  EXPECT_EQ(st().StopFlag, kStop);
  EXPECT_FALSE(st().ScriptOk);
  EXPECT_FALSE(st().DeleteStep);
  EXPECT_FALSE(st().CopyStep);
  // The pass stopped there: every later source stays.
  for (int i = c.victim; i < c.files; ++i) EXPECT_TRUE(SrcHas(order[i])) << order[i];
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ChangedCopyTest,
    ::testing::Values(ChangedCopyCase{"FifthOverwrittenBeforeTheFlush", 10, 5, When::kBeforeCopyOf,
                                      6, Change::kOverwrite},
                      ChangedCopyCase{"FifthRemovedBeforeTheFlush", 10, 5, When::kBeforeCopyOf, 10,
                                      Change::kRemove},
                      ChangedCopyCase{"SeventhTruncatedBeforeItsDelete", 10, 7,
                                      When::kBeforeDeleteOf, 6, Change::kTruncate},
                      ChangedCopyCase{"ThirdReplacedByTheSameBytesBeforeItsDelete", 10, 3,
                                      When::kBeforeDeleteOf, 1, Change::kReplace},
                      ChangedCopyCase{"EleventhOverwrittenWhileThe201stIsCopied", 300, 11,
                                      When::kInsideCopyOf, 201, Change::kOverwrite},
                      // In the second batch, after the first was flushed and its sources deleted.
                      ChangedCopyCase{"TwoHundredEightiethTruncatedInTheSecondBatch", 300, 280,
                                      When::kBeforeCopyOf, 290, Change::kTruncate}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace sumbra::testing

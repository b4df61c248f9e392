// A copy in two steps, the same on every backend: staged on several threads at once into one
// folder while others look at the same drives, then published in order; the destination as it
// stands at the publish decides, and a staged copy dropped leaves nothing.
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "dos_fs_fixture.h"
#include "platform/cause_words.h"

namespace sumbra::testing {
namespace {

namespace fs = std::filesystem;
using platform::DosError;
using platform::StagedCopy;

using DosFsStagedCopy = DosFsTest;

std::string Name(int i) { return "F" + std::to_string(i) + ".TXT"; }
std::string Content(int i) { return std::string(100 + i * 37, static_cast<char>('a' + i % 26)); }

TEST_F(DosFsStagedCopy, ManyThreadsStageIntoOneFolderAndThePublishesKeepTheirOrder) {
  constexpr int kThreads = 6;
  constexpr int kPerThread = 20;
  constexpr int kFiles = kThreads * kPerThread;
  fs::create_directories(drives_.Dst() / "SUB");
  std::vector<std::string> expected;
  for (int i = 0; i < kFiles; ++i) {
    TempDrives::Write(drives_.Src() / Name(i), Content(i), 1000000000 + 2 * i);
    // Every third destination is there already and is replaced.
    if (i % 3 == 0) TempDrives::Write(drives_.Dst() / "SUB" / Name(i), "old", 900000000);
    expected.push_back(Name(i));
  }
  std::sort(expected.begin(), expected.end());

  std::vector<std::unique_ptr<StagedCopy>> staged(kFiles);
  std::vector<DosError> errors(kFiles);
  std::atomic<bool> staging{true};
  std::atomic<int> looks{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = t; i < kFiles; i += kThreads) {
        const std::string name = Name(i);
        staged[i] = backend_->StageCopy("S:\\" + name, "D:\\SUB\\" + name, {},
                                        platform::CopyDurability::kCached, &errors[i]);
      }
    });
  }
  // Meanwhile others look at both drives, as a pass's workers do.
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&] {
      while (staging) {
        DosError error;
        EXPECT_EQ(backend_->FileGetAttr("S:\\" + Name(looks % kFiles), &error),
                  platform::kAttrArchive)
            << error.text;
        platform::SearchRec rec;
        int found = backend_->FindFirst("S:\\*.TXT", platform::kAttrAnyFile, rec, &error);
        int count = 0;
        for (; found == 0; found = backend_->FindNext(rec, &error)) ++count;
        backend_->FindClose(rec);
        EXPECT_EQ(count, kFiles);
        ++looks;
      }
    });
  }
  for (int t = 0; t < kThreads; ++t) threads[t].join();
  staging = false;
  for (std::size_t t = kThreads; t < threads.size(); ++t) threads[t].join();
  EXPECT_GT(looks.load(), 0);

  for (int i = 0; i < kFiles; ++i) {
    ASSERT_TRUE(staged[i]) << Name(i) << ": " << errors[i].text;
    DosError error;
    ASSERT_TRUE(backend_->PublishCopy(std::move(staged[i]), nullptr, nullptr, &error))
        << Name(i) << ": " << error.text;
  }
  for (int i = 0; i < kFiles; ++i) {
    EXPECT_EQ(TempDrives::Read(drives_.Dst() / "SUB" / Name(i)), Content(i)) << Name(i);
    EXPECT_EQ(TempDrives::MTime(drives_.Dst() / "SUB" / Name(i)), 1000000000 + 2 * i) << Name(i);
  }
  // Nothing but the copies: no temporary of any staging stayed behind.
  EXPECT_EQ(HostNames(drives_.Dst() / "SUB"), expected);
}

// What stands at the destination when its turn comes decides, as a copy made then would.
TEST_F(DosFsStagedCopy, PublishTakesTheDestinationAsItStandsThen) {
  TempDrives::Write(drives_.Src() / "A.TXT", "new");
  TempDrives::Write(drives_.Dst() / "A.TXT", "old", 1000000000);
  DosError error;

  // Made read-only after the staging: refused with the words of a copy, the old file kept.
  auto staged = fs_.StageCopy("S:\\A.TXT", "D:\\A.TXT");
  ASSERT_TRUE(staged) << fs_.Last().text;
  ASSERT_TRUE(fs_.FileSetAttr("D:\\A.TXT", platform::kAttrReadOnly | platform::kAttrArchive));
  EXPECT_FALSE(fs_.PublishCopy(std::move(staged)));
  EXPECT_EQ(fs_.Last().code, EACCES);
  EXPECT_EQ(fs_.Last().Reason(), sjis::Cp932(platform::cause::kReadOnly));
  EXPECT_EQ(fs_.Last().side, platform::ErrorSide::kDestination);
  EXPECT_EQ(TempDrives::Read(drives_.Dst() / "A.TXT"), "old");
  ASSERT_TRUE(fs_.FileSetAttr("D:\\A.TXT", platform::kAttrArchive));

  // Removed after the staging: the copy takes the free name.
  staged = fs_.StageCopy("S:\\A.TXT", "D:\\A.TXT");
  ASSERT_TRUE(staged) << fs_.Last().text;
  ASSERT_TRUE(fs_.DeleteFile("D:\\A.TXT")) << fs_.Last().text;
  ASSERT_TRUE(fs_.PublishCopy(std::move(staged))) << fs_.Last().text;
  EXPECT_EQ(TempDrives::Read(drives_.Dst() / "A.TXT"), "new");

  // A source written after the staging: a backend that staged it refuses the copy, which is
  // no longer the source's; one that copies only at the publish copies what is there then.
  TempDrives::Write(drives_.Src() / "B.TXT", "first");
  staged = fs_.StageCopy("S:\\B.TXT", "D:\\B.TXT");
  ASSERT_TRUE(staged) << fs_.Last().text;
  TempDrives::Write(drives_.Src() / "B.TXT", "second, longer", 1200000000);
  if (fs_.PublishCopy(std::move(staged))) {
    EXPECT_EQ(TempDrives::Read(drives_.Dst() / "B.TXT"), "second, longer");
    ASSERT_TRUE(fs_.DeleteFile("D:\\B.TXT")) << fs_.Last().text;
  } else {
    EXPECT_EQ(fs_.Last().code, ESTALE);
    EXPECT_EQ(fs_.Last().Reason(), sjis::Cp932(platform::cause::kChangedWhileCopied));
    EXPECT_EQ(fs_.Last().side, platform::ErrorSide::kSource);
    EXPECT_FALSE(fs::exists(drives_.Dst() / "B.TXT"));
  }

  // Dropped unpublished: nothing of it stays.
  staged = fs_.StageCopy("S:\\A.TXT", "D:\\C.TXT");
  ASSERT_TRUE(staged) << fs_.Last().text;
  staged.reset();
  EXPECT_EQ(HostNames(drives_.Dst()), std::vector<std::string>{"A.TXT"});
}

// A refusal the staging can tell already fails there, as CopyFile fails, with the same words.
TEST_F(DosFsStagedCopy, StagingRefusesWhatACopyRefuses) {
  TempDrives::Write(drives_.Src() / "A.TXT", "new");
  TempDrives::Write(drives_.Dst() / "A.TXT", "old");
  ASSERT_TRUE(fs_.FileSetAttr("D:\\A.TXT", platform::kAttrHidden | platform::kAttrArchive));
  EXPECT_FALSE(fs_.CopyFile("S:\\A.TXT", "D:\\A.TXT"));
  const DosError copied = fs_.Last();
  auto staged = fs_.StageCopy("S:\\A.TXT", "D:\\A.TXT");
  DosError published = fs_.Last();
  if (staged) {
    EXPECT_FALSE(fs_.PublishCopy(std::move(staged)));
    published = fs_.Last();
  }
  EXPECT_EQ(published.code, copied.code);
  EXPECT_EQ(published.text, copied.text);
  EXPECT_EQ(published.Reason(), sjis::Cp932(platform::cause::kHiddenDestination));
  EXPECT_EQ(TempDrives::Read(drives_.Dst() / "A.TXT"), "old");
  EXPECT_EQ(HostNames(drives_.Dst()), std::vector<std::string>{"A.TXT"});
}

}  // namespace
}  // namespace sumbra::testing

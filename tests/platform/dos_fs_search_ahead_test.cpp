// Searches made ahead of their turn: what the caller then gets is what a search in its turn
// gives (entries, order, notices, errors), and a change made through the layer after such a
// search began is never hidden by it.
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "fs_probe.h"
#include "support/error_keeping_fs.h"
#include "support/fault_injecting_volume.h"
#include "support/temp_drives.h"

namespace sumbra::testing {
namespace {

namespace fs = std::filesystem;
using platform::kAttrAnyFile;

// A DOS layer over volumes that tell when a search made on another thread than the test's
// has listed its folder: the test then knows that search began before what it does next.
class DosFsSearchAhead : public ::testing::Test {
 protected:
  DosFsSearchAhead()
      : backend_(FaultInjectingVolume::Drives(drives_.Drives(), faults_)), fs_(*backend_) {
    fs_.SetNoticeSink([this](platform::NoticeKind, const platform::NoticeText& notice) {
      notices_.push_back(notice.text);
    });
    fs_.SetSearchThreads(4);
    const std::thread::id test_thread = std::this_thread::get_id();
    faults_->between_steps = [this, test_thread](std::string_view step) {
      if (std::this_thread::get_id() == test_thread) {
        if (step == "list") ++listed_here_;
        return;
      }
      if (step != "identity") return;
      std::lock_guard<std::mutex> lock(mutex_);
      ahead_listed_ = true;
      changed_.notify_all();
    };
  }

  // Asks for the search ahead and waits until another thread has listed its folder.
  bool AskAndWait(const std::string& pattern, int mask) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ahead_listed_ = false;
    }
    fs_.SearchAhead({pattern}, mask);
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return ahead_listed_; });
  }

  TempDrives drives_;
  std::shared_ptr<VolumeFaults> faults_ = std::make_shared<VolumeFaults>();
  std::unique_ptr<platform::DosFs> backend_;
  ErrorKeepingFs fs_;
  std::vector<std::string> notices_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool ahead_listed_ = false;
  int listed_here_ = 0;  // folders listed on the test's thread
};

struct ChangeCase {
  const char* label;
  std::function<bool(platform::DosFs& fs)> change;
  std::vector<std::string> after;  // SUB's entries once changed
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.label; }

class DosFsSearchAheadChange : public DosFsSearchAhead,
                               public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(DosFsSearchAheadChange, IsSeenByTheSearchInItsTurn) {
  const ChangeCase& c = GetParam();
  TempDrives::Write(drives_.Src() / "A.TXT", "a");
  TempDrives::Write(drives_.Src() / "SUB" / "OLD.TXT", "old");
  fs::create_directories(drives_.Src() / "SUB" / "GONE");
  const std::string pattern = "S:\\SUB\\*.*";
  ASSERT_TRUE(AskAndWait(pattern, kAttrAnyFile));
  ASSERT_TRUE(c.change(fs_)) << fs_.Last().text;
  EXPECT_EQ(SearchNames(fs_, pattern, kAttrAnyFile, true), c.after);
}

using Fs = platform::DosFs;
const int kDir = platform::kAttrDirectory;
const int kArc = platform::kAttrArchive;
const std::string kDot = ".:" + std::to_string(kDir);
const std::string kDots = "..:" + std::to_string(kDir);
const std::string kGone = "GONE:" + std::to_string(kDir);
const std::string kOld = "OLD.TXT:" + std::to_string(kArc);

INSTANTIATE_TEST_SUITE_P(
    Changes, DosFsSearchAheadChange,
    ::testing::Values(
        ChangeCase{"Nothing", [](Fs&) { return true; }, {kDot, kDots, kGone, kOld}},
        ChangeCase{"FileCopiedIn",
                   [](Fs& fs) { return fs.CopyFile("S:\\A.TXT", "S:\\SUB\\NEW.TXT"); },
                   {kDot, kDots, kGone, "NEW.TXT:" + std::to_string(kArc), kOld}},
        ChangeCase{"FileDeleted",
                   [](Fs& fs) { return fs.DeleteFile("S:\\SUB\\OLD.TXT"); },
                   {kDot, kDots, kGone}},
        ChangeCase{
            "AttributesSet",
            [](Fs& fs) { return fs.FileSetAttr("S:\\SUB\\OLD.TXT", platform::kAttrReadOnly); },
            {kDot, kDots, kGone, "OLD.TXT:" + std::to_string(platform::kAttrReadOnly)}},
        ChangeCase{"FolderMade",
                   [](Fs& fs) { return fs.CreateDir("S:\\SUB\\MADE"); },
                   {kDot, kDots, kGone, "MADE:" + std::to_string(kDir), kOld}},
        ChangeCase{"FolderRemoved",
                   [](Fs& fs) { return fs.RemoveDir("S:\\SUB\\GONE"); },
                   {kDot, kDots, kOld}},
        ChangeCase{"FileCreated",
                   [](Fs& fs) {
                     int handle = fs.FileCreate("S:\\SUB\\MADE.TXT");
                     if (handle < 0) return false;
                     fs.FileClose(handle);
                     return true;
                   },
                   {kDot, kDots, kGone, "MADE.TXT:" + std::to_string(kArc), kOld}}),
    [](const auto& info) { return std::string(info.param.label); });

// A search made ahead tells its notices when it is taken, on the taker's thread, in the
// order the search in its turn tells them, and fails as that one does.
TEST_F(DosFsSearchAhead, TellsTheSameNoticesAndFailuresAsTheSearchInItsTurn) {
  TempDrives::Write(drives_.Src() / "SUB" / "Twin.txt", "1");
  TempDrives::Write(drives_.Src() / "SUB" / "TWIN.TXT", "2");
  TempDrives::Write(drives_.Src() / "SUB" / "bad\\name.txt", "3");
  const std::string pattern = "S:\\SUB\\*.*";
  const std::vector<std::string> in_turn = SearchNames(fs_, pattern, kAttrAnyFile, true);
  const std::vector<std::string> told_in_turn = notices_;
  ASSERT_EQ(told_in_turn.size(), 2u);
  notices_.clear();

  ASSERT_TRUE(AskAndWait(pattern, kAttrAnyFile));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(notices_.empty()) << "told before it was taken";
  listed_here_ = 0;
  EXPECT_EQ(SearchNames(fs_, pattern, kAttrAnyFile, true), in_turn);
  EXPECT_EQ(listed_here_, 0) << "searched again instead of taking the search made ahead";
  EXPECT_EQ(notices_, told_in_turn);

  // A folder that is not there fails as it does in its turn, with the same words.
  platform::SearchRec rec;
  const int code_in_turn = fs_.FindFirst("S:\\NONE\\*.*", kAttrAnyFile, rec);
  const std::string words_in_turn = fs_.Last().text;
  fs_.SearchAhead({"S:\\NONE\\*.*"}, kAttrAnyFile);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(fs_.FindFirst("S:\\NONE\\*.*", kAttrAnyFile, rec), code_in_turn);
  EXPECT_EQ(fs_.Last().text, words_in_turn);
  fs_.FindClose(rec);
}

}  // namespace
}  // namespace sumbra::testing

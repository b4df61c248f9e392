// The transfer pass with several workers, over a file system that stages copies for real
// (and one that stages nothing and copies at publish): every mode leaves the same rows, texts
// and files as one file after the other, and what a user sees keeps its order however the
// workers finish: rows, prompts, the first failure, Cancel, and the moves' deletes.
#include <sched.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/copy_workers.h"
#include "engine/mode_choice.h"
#include "engine/transfer_pass.h"
#include "platform/host_fs.h"
#include "state/session.h"
#include "support/cp932_text.h"
#include "support/fault_injecting_fs.h"
#include "support/staging_fs.h"
#include "support/temp_drives.h"
#include "support/test_host.h"

namespace sumbra::testing {
namespace {

using std::chrono::milliseconds;

constexpr long long kBase = 1700000000;  // an even second

enum class Backend { kPlain, kStaging, kDeferring };

// One real run of the pass over a folder pair of its own.
class PassRun {
 public:
  explicit PassRun(Backend backend, int jobs)
      : host_fs_(platform::MakeHostFs(drives_.Drives())), faults_(*host_fs_) {
    std::filesystem::create_directory(drives_.Root() / "STAGE");
    if (backend != Backend::kPlain) {
      staging_.emplace(faults_, "T:\\STAGE\\", drives_.Root() / "STAGE",
                       backend == Backend::kStaging);
    }
    session_.emplace(staging_ ? static_cast<platform::DosFs&>(*staging_) : faults_, host_);
    st().SrcDir = "S:\\";
    st().DesDir = "D:\\";
    st().SrcFile = "*.*";
    st().VirtualMode = false;
    st().DesUnconfirmed = false;
    st().Jobs = jobs;
  }

  RunState& st() { return session_->state; }
  Session& s() { return *session_; }
  TestHost& host() { return host_; }
  StagingFs& staging() { return *staging_; }
  FaultInjectingFs& faults() { return faults_; }
  const TempDrives& drives() const { return drives_; }

  // The mode flags as the mode buttons set them, without the notice of a real delete.
  void Mode(int index, bool virtual_run = false) {
    st().VirtualMode = true;
    ModeChoice(s(), index);
    st().VirtualMode = virtual_run;
    st().VirtualPrefix = virtual_run ? ToCp932("仮想") : "";
  }
  void Src(const std::string& rel, const std::string& content, long long offset = 0) {
    TempDrives::Write(drives_.Src() / rel, content, kBase + offset);
  }
  void Dst(const std::string& rel, const std::string& content, long long offset = 0) {
    TempDrives::Write(drives_.Dst() / rel, content, kBase + offset);
  }
  void Attr(const std::string& dos_path, int attr) {
    ASSERT_TRUE(s().fs.FileSetAttr(dos_path, attr)) << dos_path;
  }
  std::string ReadDst(const std::string& rel) { return TempDrives::Read(drives_.Dst() / rel); }
  bool DstHas(const std::string& rel) { return std::filesystem::exists(drives_.Dst() / rel); }
  bool SrcHas(const std::string& rel) { return std::filesystem::exists(drives_.Src() / rel); }
  bool StageIsEmpty() { return std::filesystem::is_empty(drives_.Root() / "STAGE"); }

  void Run() { SumbraMain(s()); }

  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (int row = 1; row < st().ResultRow; ++row)
      names.push_back(s().results.Cell(kNameColumn, row));
    return names;
  }

  // Everything a pass leaves for a user to see, and on disk.
  struct Outcome {
    std::vector<std::string> rows;  // every cell of every row
    std::vector<std::string> labels;
    std::vector<std::string> boxes;
    std::vector<std::string> notices;
    std::vector<std::string> recent;
    std::map<std::string, std::string> disk;  // under src/ and dst/: kind, bits, time, content
    int left_out = 0;
    int stop = 0;
  };
  Outcome Result() {
    Outcome out;
    for (int row = 1; row < st().ResultRow; ++row) {
      std::string cells;
      for (int column = 0; column < 4; ++column) cells += s().results.Cell(column, row) + "|";
      out.rows.push_back(cells);
    }
    for (int label : {kPassLine, kSummaryLine}) out.labels.push_back(s().status.Label(label).Text);
    for (const ShownBox& box : host_.boxes) out.boxes.push_back(box.text);
    // Notices name host paths: this run's root is told apart from another's only by name.
    const std::string root = TempDrives::HostText(drives_.Root());
    for (std::string notice : host_.notices) {
      for (std::size_t at; (at = notice.find(root)) != std::string::npos;) {
        notice.replace(at, root.size(), "<root>");
      }
      out.notices.push_back(notice);
    }
    out.recent = s().recent.Lines();
    for (const char* side : {"src", "dst"}) {
      const auto root = drives_.Root() / side;
      for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        std::string facts = entry.is_directory() ? "folder" : "file";
        if (entry.is_regular_file()) {
          struct stat st {};
          ::stat(entry.path().c_str(), &st);
          auto dos = s().fs.DosPathOf(TempDrives::HostText(entry.path()));
          facts += " " + std::to_string(st.st_mode & 0777) + " " +
                   std::to_string(TempDrives::MTime(entry.path())) + " a" +
                   std::to_string(dos ? s().fs.FileGetAttr(*dos) : -1) + " " +
                   TempDrives::Read(entry.path());
        }
        out.disk[std::string(side) + "/" + std::filesystem::relative(entry.path(), root).string()] =
            facts;
      }
    }
    out.left_out = st().LeftOut;
    out.stop = st().StopFlag;
    return out;
  }

 private:
  TempDrives drives_;
  std::unique_ptr<platform::DosFs> host_fs_;
  FaultInjectingFs faults_;
  std::optional<StagingFs> staging_;
  TestHost host_;
  std::optional<Session> session_;
};

// Where an event stands in the staging file system's record; npos when it is not there.
std::size_t Position(const std::vector<std::string>& events, const std::string& event) {
  auto at = std::find(events.begin(), events.end(), event);
  return at == events.end() ? std::string::npos : static_cast<std::size_t>(at - events.begin());
}

// --- every mode, any number of workers -----------------------------------------------------

struct ModeCase {
  const char* label;
  int mode;
  bool virtual_run;
};

struct WorkersCase {
  ModeCase mode;
  int jobs;
  Backend backend;
};

std::string NameOf(const ::testing::TestParamInfo<WorkersCase>& info) {
  return std::string(info.param.mode.label) + "_jobs" + std::to_string(info.param.jobs) +
         (info.param.backend == Backend::kStaging ? "_staging" : "_deferring");
}

// Newer, older and new files; a hidden and a read-only destination; a read-only source; two
// source names equal but for case; a subfolder tree for XCOPY. The first files are held back
// in staging, so the later ones are staged first.
void MakeTree(PassRun& run) {
  for (int i = 0; i < 20; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%02d.TXT", i);
    run.Src(name, std::string(static_cast<std::size_t>(i * 997 % 5000), static_cast<char>('a' + i)),
            i % 3 == 0 ? 10 : -10);
    if (i < 10) run.Dst(name, "old" + std::to_string(i));
  }
  run.Src("f20.txt", "twin");
  run.Src("F20.TXT", "TWIN");
  for (int i = 0; i < 6; ++i)
    run.Src("SUB/G" + std::to_string(i) + ".TXT", "g" + std::to_string(i));
  run.Src("SUB/DEEP/H0.TXT", "h0");
  run.Dst("SUB/G1.TXT", "old g1");
  run.Attr("D:\\F03.TXT", platform::kAttrHidden);
  run.Attr("D:\\F06.TXT", platform::kAttrReadOnly);
  run.Attr("S:\\F08.TXT", platform::kAttrReadOnly | platform::kAttrArchive);
  run.Attr("D:\\SUB\\G1.TXT", platform::kAttrReadOnly);
}

milliseconds HoldFirstFiles(const std::string& destination) {
  if (destination == "D:\\F00.TXT") return milliseconds(40);
  if (destination == "D:\\F01.TXT") return milliseconds(20);
  if (destination == "D:\\SUB\\G0.TXT") return milliseconds(20);
  return milliseconds(0);
}

class EveryMode : public ::testing::TestWithParam<WorkersCase> {};

TEST_P(EveryMode, LeavesWhatOneFileAfterTheOtherLeaves) {
  const WorkersCase& c = GetParam();
  PassRun reference(Backend::kPlain, 1);
  PassRun workers(c.backend, c.jobs);
  workers.staging().HoldStaging(HoldFirstFiles);
  for (PassRun* run : {&reference, &workers}) {
    MakeTree(*run);
    run->Mode(c.mode.mode, c.mode.virtual_run);
    run->host().answers.assign(8, BoxAnswer::Yes);
    run->Run();
  }

  const PassRun::Outcome expected = reference.Result();
  const PassRun::Outcome got = workers.Result();
  ASSERT_FALSE(expected.rows.empty());
  EXPECT_EQ(got.rows, expected.rows);
  EXPECT_EQ(got.labels, expected.labels);
  EXPECT_EQ(got.boxes, expected.boxes);
  EXPECT_EQ(got.notices, expected.notices);
  EXPECT_EQ(got.recent, expected.recent);
  EXPECT_EQ(got.disk, expected.disk);
  EXPECT_EQ(got.left_out, expected.left_out);
  EXPECT_EQ(got.stop, expected.stop);
  EXPECT_TRUE(workers.StageIsEmpty()) << "a staged copy was left behind";
  const bool copies = !c.mode.virtual_run && c.mode.mode != 5;
  const std::vector<std::string> events = workers.staging().Events();
  const bool staged = std::any_of(events.begin(), events.end(), [](const std::string& event) {
    return event.starts_with("stage ");
  });
  EXPECT_EQ(staged, copies && c.jobs > 1) << "staged ahead exactly when more than one copies";
}

const ModeCase kModes[] = {{"Update", 0, false},     {"Add", 1, false},  {"Copy", 2, false},
                           {"XCopy", 3, false},      {"Move", 4, false}, {"Delete", 5, false},
                           {"VirtualXCopy", 3, true}};

std::vector<WorkersCase> AllCases() {
  std::vector<WorkersCase> cases;
  for (const ModeCase& mode : kModes) {
    for (int jobs : {1, 2, 8}) {
      for (Backend backend : {Backend::kStaging, Backend::kDeferring}) {
        cases.push_back({mode, jobs, backend});
      }
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Modes, EveryMode, ::testing::ValuesIn(AllCases()), NameOf);

// --- the order of what a user sees -----------------------------------------------------------

// A.TXT, B.TXT, ... and where they are on each drive.
std::string Name(int i) { return std::string(1, static_cast<char>('A' + i)) + ".TXT"; }
std::string D(int i) { return "D:\\" + Name(i); }
std::string S(int i) { return "S:\\" + Name(i); }

class Ordering : public ::testing::Test {
 protected:
  Ordering() : run_(Backend::kStaging, 4) { run_.Mode(2); }

  // A.TXT ... of the given count, the destination empty.
  void Files(int count) {
    for (int i = 0; i < count; ++i) run_.Src(Name(i), "content " + std::to_string(i));
  }

  PassRun run_;
};

TEST_F(Ordering, RowsRecentAndProgressFollowTheEntriesWhenLaterFilesAreStagedFirst) {
  Files(8);
  run_.staging().HoldStagingUntil(D(0), "staged " + D(3));

  run_.Run();

  std::vector<std::string> names;
  for (int i = 0; i < 8; ++i) names.push_back(S(i));
  std::vector<std::string> rows = names;
  rows.push_back(run_.Names().back());  // the summary
  EXPECT_EQ(run_.Names(), rows);
  EXPECT_EQ(run_.s().recent.Lines(), std::vector<std::string>(names.begin() + 1, names.end()))
      << "the last seven files, oldest first";
  EXPECT_EQ(run_.st().StopFlag, kGoOn);
  const std::vector<std::string> events = run_.staging().Events();
  EXPECT_LT(Position(events, "staged " + D(3)), Position(events, "staged " + D(0)))
      << "the workers did finish later files first";
  for (int i = 1; i < 8; ++i) {
    EXPECT_LT(Position(events, "publish " + D(i - 1)), Position(events, "publish " + D(i)));
  }
  int files_done = 0;
  for (const RunProgress& report : run_.host().progress) {
    EXPECT_GE(report.files_done, files_done);
    files_done = report.files_done;
  }
  EXPECT_EQ(files_done, 8);
  EXPECT_TRUE(run_.StageIsEmpty());
}

// A file whose destination is read-only asks once every file before it is done, and no file
// after it is begun before the answer; Cancel there leaves every later file where it was. A
// copy learns of the read-only file from a look at its destination folder, an update from
// its snapshot.
TEST_F(Ordering, APromptWaitsForTheFilesBeforeItAndHoldsBackTheFilesAfterIt) {
  const struct {
    int mode;
    BoxAnswer answer;
    int rows;  // files recorded
  } cases[] = {{2, BoxAnswer::Yes, 8},
               {2, BoxAnswer::Cancel, 3},
               {0, BoxAnswer::Yes, 8},
               {0, BoxAnswer::Cancel, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    PassRun run(Backend::kStaging, 4);
    run.Mode(c.mode);
    for (int i = 0; i < 8; ++i) {
      run.Src(Name(i), "new " + std::to_string(i));
      run.Dst(Name(i), "old " + std::to_string(i), -10);
    }
    run.Attr(D(3), platform::kAttrReadOnly);
    run.staging().HoldStaging([](const std::string& destination) {
      return destination == D(1) ? milliseconds(60) : milliseconds(0);
    });
    run.host().answers = {c.answer};
    run.host().on_box = [&run](const std::string&) { run.staging().Mark("asked"); };

    run.Run();

    // Cancel there is a stop with its failure message, as ever.
    const bool yes = c.answer == BoxAnswer::Yes;
    ASSERT_EQ(run.host().boxes.size(), yes ? 1u : 2u);
    EXPECT_EQ(run.host().boxes[0].text,
              D(3) + ToCp932("は読込専用です") + run.st().OpName + ToCp932("しますか"));
    const std::vector<std::string> events = run.staging().Events();
    const std::size_t asked = Position(events, "asked");
    for (int i = 0; i < 3; ++i) {
      EXPECT_LT(Position(events, "publish " + D(i)), asked) << i;
      EXPECT_EQ(run.ReadDst(Name(i)), "new " + std::to_string(i));
    }
    for (int i = 4; i < 8; ++i) {
      const std::size_t begun = Position(events, "stage " + D(i));
      EXPECT_TRUE(begun == std::string::npos || begun > asked) << Name(i) << " begun before";
      EXPECT_EQ(run.ReadDst(Name(i)), (yes ? "new " : "old ") + std::to_string(i));
    }
    EXPECT_EQ(static_cast<int>(run.Names().size()), c.rows + 1);
    EXPECT_EQ(run.ReadDst(Name(3)), yes ? "new 3" : "old 3");
    EXPECT_TRUE(run.StageIsEmpty());
  }
}

// Two files fail: the later one at once, in staging, the earlier one only when it is
// published. The earlier one is told, and nothing after it is on disk, however far its
// workers got.
TEST_F(Ordering, TheFirstFailureInEntryOrderIsToldAndNothingAfterItStays) {
  Files(8);
  std::filesystem::create_directory(run_.drives().Dst() / Name(2));  // a folder: no copy
  run_.Dst(Name(5), "old 5");
  run_.staging().FailStaging({D(3)});
  run_.staging().HoldStagingUntil(D(0), "staged " + D(3));

  run_.Run();

  ASSERT_EQ(run_.host().failures.size(), 1u);
  EXPECT_EQ(run_.host().failures[0].path, D(2));
  EXPECT_EQ(run_.Names(), (std::vector<std::string>{S(0), S(1), run_.Names().back()}));
  EXPECT_EQ(run_.st().StopFlag, kStop);
  const std::vector<std::string> events = run_.staging().Events();
  EXPECT_LT(Position(events, "staged " + D(3)), Position(events, "publish " + D(0)))
      << "the later failure did come first";
  for (int i = 3; i < 8; ++i) {
    EXPECT_EQ(Position(events, "publish " + D(i)), std::string::npos) << Name(i);
    EXPECT_TRUE(run_.SrcHas(Name(i)));
  }
  EXPECT_FALSE(run_.DstHas(Name(3)));
  EXPECT_FALSE(run_.DstHas(Name(4)));
  EXPECT_EQ(run_.ReadDst(Name(5)), "old 5");
  EXPECT_TRUE(run_.StageIsEmpty());
}

// Cancel while the file in hand is staged: that file is finished, as one file after the
// other finishes it, nothing more is handed out, and the files in hand after it are dropped.
// Asked to abandon, the file in hand goes too.
TEST_F(Ordering, CancelFinishesTheFileInHandAndDropsTheRest) {
  const struct {
    bool abandon;
    std::size_t rows;
  } cases[] = {{false, 1}, {true, 0}};
  for (const auto& c : cases) {
    PassRun run(Backend::kStaging, 2);
    run.Mode(2);
    // Large enough for several chunks, so an abandon is seen inside it.
    run.Src(Name(0), std::string(20u << 20, 'a'));
    for (int i = 1; i < 12; ++i) run.Src(Name(i), "content " + std::to_string(i));
    run.Dst(Name(1), "old 1");
    run.staging().HoldStagingUntil(D(0), "cancel");
    bool cancelled = false;
    run.host().on_process = [&] {
      // The first turn is the first file's own; the next ones come while it is staged.
      if (run.host().process_calls == 2) {
        run.st().StopFlag = kStop;
        run.st().AbandonFile = c.abandon;
        run.staging().Mark("cancel");
        cancelled = true;
      }
    };

    run.Run();

    ASSERT_TRUE(cancelled);
    EXPECT_EQ(run.Names().size(), c.rows + 1) << "the file rows and the summary";
    EXPECT_EQ(run.DstHas(Name(0)), !c.abandon);
    EXPECT_EQ(run.ReadDst(Name(1)), "old 1");
    for (int i = 2; i < 12; ++i) EXPECT_FALSE(run.DstHas(Name(i))) << Name(i);
    const std::vector<std::string> events = run.staging().Events();
    for (int i = 2; i < 12; ++i) {
      EXPECT_EQ(Position(events, "stage " + D(i)), std::string::npos)
          << Name(i) << ": no more than the two workers' files were handed out";
    }
    EXPECT_EQ(run.host().failures.size(), c.abandon ? 1u : 0u);
    EXPECT_TRUE(run.StageIsEmpty());
  }
}

// A move deletes each source after its copy is published and made durable, in entry order,
// and only while that copy still stands: one changed meanwhile keeps its source.
TEST_F(Ordering, AMoveDeletesASourceOnlyAfterItsCopyIsPublishedAndStillStands) {
  PassRun run(Backend::kStaging, 4);
  run.Mode(4);
  for (int i = 0; i < 6; ++i) run.Src(Name(i), "move " + std::to_string(i));
  run.staging().HoldStaging([](const std::string& destination) {
    return destination == D(0) ? milliseconds(40) : milliseconds(0);
  });
  int deletes = 0;
  run.faults().BeforeEachDelete([&] {
    // Someone writes into the third copy while the first source is deleted.
    if (++deletes == 1) TempDrives::Write(run.drives().Dst() / Name(2), "changed");
  });

  run.Run();

  EXPECT_EQ(run.Names(), (std::vector<std::string>{S(0), S(1), run.Names().back()}));
  ASSERT_EQ(run.host().failures.size(), 1u);
  EXPECT_EQ(run.host().failures[0].path, D(2));
  EXPECT_FALSE(run.SrcHas(Name(0)));
  EXPECT_FALSE(run.SrcHas(Name(1)));
  for (int i = 2; i < 6; ++i) EXPECT_TRUE(run.SrcHas(Name(i))) << Name(i);
  EXPECT_EQ(run.ReadDst(Name(2)), "changed");
  const std::vector<std::string> events = run.staging().Events();
  EXPECT_LT(Position(events, "delete " + S(0)), Position(events, "delete " + S(1)));
  for (int i = 0; i < 2; ++i) {
    EXPECT_LT(Position(events, "publish " + D(i)), Position(events, "delete " + S(i)));
  }
  EXPECT_TRUE(run.StageIsEmpty());
}

// The workers' queue holds more copies than there are workers, so a worker done with one goes
// on to the next; yet no more are begun than there are workers while the earlier ones wait to
// be taken (a stop gives up no more files than that), each is published only when it is taken,
// in its turn, and those never begun are never begun once the rest are dropped.
TEST(CopyWorkersQueue, BeginsNoMoreThanItsWorkersAndPublishesEachInItsTurn) {
  for (int workers : {2, 4}) {
    SCOPED_TRACE(std::to_string(workers) + " workers");
    PassRun run(Backend::kStaging, workers);
    constexpr int kFiles = 16;
    for (int i = 0; i < kFiles; ++i) run.Src(Name(i), "content " + std::to_string(i));
    std::atomic<bool> released{false};
    run.staging().HoldStaging([&released](const std::string& destination) {
      if (destination == D(0)) {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!released && std::chrono::steady_clock::now() < give_up)
          std::this_thread::sleep_for(milliseconds(1));
      }
      return milliseconds(0);
    });
    auto begun = [&run] {
      int count = 0;
      for (const std::string& event : run.staging().Events())
        count += event.rfind("stage ", 0) == 0;
      return count;
    };

    {
      CopyWorkers copies(run.staging(), workers, {});
      std::vector<std::uint64_t> tickets;
      for (int i = 0; i < kFiles; ++i) {
        tickets.push_back(copies.Stage(S(i), D(i), platform::CopyDurability::kCached));
      }
      EXPECT_EQ(copies.InHand(), static_cast<std::size_t>(kFiles));
      // The first file's worker is held before it begins; the others stage the next files.
      const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (begun() < workers - 1 && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(milliseconds(1));
      std::this_thread::sleep_for(milliseconds(50));
      EXPECT_EQ(begun(), workers - 1) << "no more begun than the workers, the held one among them";
      for (int i = 0; i < kFiles; ++i) EXPECT_FALSE(run.DstHas(Name(i))) << i;

      released = true;
      const auto no_turn = [](std::uint64_t, std::uint64_t) {};
      for (int i = 0; i < 6; ++i) {
        StageResult result = copies.Take(tickets[static_cast<std::size_t>(i)], no_turn);
        ASSERT_TRUE(result.published) << i << ": " << result.error.Reason();
        EXPECT_EQ(run.ReadDst(Name(i)), "content " + std::to_string(i));
        EXPECT_FALSE(run.DstHas(Name(i + 1))) << "published before its turn";
      }
      // Out of turn: refused, and nothing published.
      EXPECT_FALSE(copies.Take(tickets[10], no_turn).published);
      EXPECT_FALSE(run.DstHas(Name(10)));
      copies.DropAll();
      EXPECT_EQ(copies.InHand(), 0u);
    }

    const int staged = begun();
    EXPECT_LE(staged, 6 + workers) << "files begun after the last one taken";
    for (int i = 6; i < kFiles; ++i) EXPECT_FALSE(run.DstHas(Name(i))) << i;
    EXPECT_TRUE(run.StageIsEmpty());
  }
}

// --- over the real DOS layer, which stages for real --------------------------------------------

// The folder's entries, by name: what a stopped pass left there, temporaries included.
std::vector<std::string> Listing(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A source written by another program after a worker staged its copy, while that copy waits
// for the files before it: the copy is refused when its turn comes, and the pass stops there as
// for a source changed while it was copied in hand. The files before it are done, in order;
// nothing after it is published, and a move keeps that source.
TEST(OverTheDosLayer, ASourceWrittenWhileItsStagedCopyWaitsStopsThePassThere) {
  const struct {
    int mode;
    const char* box;
    std::vector<std::string> sources_left;
  } cases[] = {{2,
                "S:\\C.TXTのコピーは失敗しました",
                {"A.TXT", "B.TXT", "C.TXT", "D.TXT", "E.TXT", "F.TXT"}},
               {4, "S:\\C.TXTの移動は失敗しました", {"C.TXT", "D.TXT", "E.TXT", "F.TXT"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    PassRun run(Backend::kPlain, 4);
    run.Mode(c.mode);
    for (char name = 'A'; name <= 'F'; ++name) run.Src(std::string(1, name) + ".TXT", "content");
    run.Dst("E.TXT", "old E", -10);
    run.faults().AfterEachStage([&run](std::string_view destination) {
      if (destination == "D:\\C.TXT") run.Src("C.TXT", "written meanwhile", 5);
    });

    run.Run();

    EXPECT_EQ(run.Names(),
              (std::vector<std::string>{"S:\\A.TXT", "S:\\B.TXT", run.Names().back()}));
    EXPECT_EQ(run.st().StopFlag, kStop);
    ASSERT_EQ(run.host().failures.size(), 1u);
    EXPECT_EQ(run.host().failures[0].path, "S:\\C.TXT");
    EXPECT_EQ(run.host().failures[0].step, FailedStep::kCopy);
    EXPECT_EQ(run.host().failure_reasons,
              std::vector<std::string>{ToCp932("コピー中に変更されました")});
    ASSERT_FALSE(run.host().boxes.empty());
    EXPECT_EQ(run.host().boxes[0].text, ToCp932(c.box));
    EXPECT_EQ(Listing(run.drives().Dst()), (std::vector<std::string>{"A.TXT", "B.TXT", "E.TXT"}));
    EXPECT_EQ(run.ReadDst("E.TXT"), "old E");
    EXPECT_EQ(Listing(run.drives().Src()), c.sources_left);
    EXPECT_EQ(TempDrives::Read(run.drives().Src() / "C.TXT"), "written meanwhile");
  }
}

// An abandon while the workers copy the file in hand and the ones after it gives them all up,
// even where a worker had finished the file in hand before it heard: no file of them stays, the
// old destination is kept, and the failure is the abandoned file's, as for one copied in hand.
TEST(OverTheDosLayer, AnAbandonWhileWorkersRunGivesUpTheFileInHandAndTheFilesAfterIt) {
  PassRun run(Backend::kPlain, 4);
  run.Mode(2);
  for (char name = 'A'; name <= 'H'; ++name) run.Src(std::string(1, name) + ".TXT", "content");
  run.Dst("B.TXT", "old B", -10);
  std::atomic<bool> abandoned{false};
  // The first file's worker finishes its copy, then waits for the abandon before it tells so.
  run.faults().AfterEachStage([&abandoned](std::string_view destination) {
    if (destination != "D:\\A.TXT") return;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!abandoned && std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(milliseconds(1));
  });
  run.host().on_process = [&] {
    // The first turn is the first file's own; the second comes while the pass waits for it.
    if (run.host().process_calls == 2) {
      run.st().StopFlag = kStop;  // what a front end does when the user insists
      run.st().AbandonFile = true;
      abandoned = true;
    }
  };

  run.Run();

  ASSERT_TRUE(abandoned);
  EXPECT_EQ(run.Names().size(), 1u) << "the summary alone";
  ASSERT_EQ(run.host().failures.size(), 1u);
  EXPECT_EQ(run.host().failures[0].path, "D:\\A.TXT");
  EXPECT_EQ(run.host().failure_reasons, std::vector<std::string>{ToCp932("中止しました")});
  EXPECT_EQ(run.st().StopFlag, kStop);
  EXPECT_EQ(Listing(run.drives().Dst()), std::vector<std::string>{"B.TXT"});
  EXPECT_EQ(run.ReadDst("B.TXT"), "old B");
  EXPECT_EQ(Listing(run.drives().Src()).size(), 8u);
}

TEST(WorkerCount, TakesWhatIsAskedAndTheCoresForAnythingElse) {
  // Confined to some of its cores, as taskset would: the default follows the cores it may
  // run on, and the copy's workers are one on two cores or fewer; what is asked for outright
  // is what it gets.
  cpu_set_t before;
  ASSERT_EQ(::sched_getaffinity(0, sizeof before, &before), 0);
  std::vector<int> allowed;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &before)) allowed.push_back(cpu);
  for (std::size_t count = 1; count <= std::min<std::size_t>(allowed.size(), 4); ++count) {
    cpu_set_t some;
    CPU_ZERO(&some);
    for (std::size_t i = 0; i < count; ++i) CPU_SET(allowed[i], &some);
    ASSERT_EQ(::sched_setaffinity(0, sizeof some, &some), 0);
    const int threads = WorkerCount(0);
    const int copiers = CopyWorkerCount(0);
    const int asked = CopyWorkerCount(4);
    ASSERT_EQ(::sched_setaffinity(0, sizeof before, &before), 0);
    EXPECT_EQ(threads, static_cast<int>(count)) << count << " cores";
    EXPECT_EQ(copiers, count <= 2 ? 1 : static_cast<int>(count)) << count << " cores";
    EXPECT_EQ(asked, 4) << count << " cores";
  }

  const int cores = std::clamp(static_cast<int>(allowed.size()), 1, 8);
  const int copiers = allowed.size() <= 2 ? 1 : cores;
  const struct {
    int setting;
    int threads;
    int copiers;
  } cases[] = {{1, 1, 1},           {2, 2, 2},           {8, 8, 8},
               {64, 64, 64},        {0, cores, copiers}, {-1, cores, copiers},
               {65, cores, copiers}};
  for (const auto& c : cases) {
    EXPECT_EQ(WorkerCount(c.setting), c.threads) << c.setting;
    EXPECT_EQ(CopyWorkerCount(c.setting), c.copiers) << c.setting;
  }
}

}  // namespace
}  // namespace sumbra::testing

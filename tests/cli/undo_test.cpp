// sumbra-cli runs and undo: every mode's real run put back byte for byte with its dates and
// attributes, an undo that is itself undone, a file changed since the run left alone, and a
// run killed halfway undone as far as it went.
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "cli_fixture.h"
#include "support/scoped_env.h"

namespace sumbra::testing {
namespace {

namespace fs = std::filesystem;

// Fixture for undo tests. Each test starts from the same small tree on both drives, and the state
// and data homes point to folders beside them under the drives' root. Journals and trashed files
// therefore land where a test can read them but outside what Snapshot compares. A typical test
// takes a Snapshot, runs a script with exec, runs undo and compares again.
class CliUndoTest : public CliTest {
 protected:
  // The tree holds a file newer in the source (A), one older there (B), one only in the source (C)
  // and one only in the destination (E), plus a subfolder and an empty folder. A.TXT's attribute
  // and B.TXT's mode give an undo something besides content and dates to restore.
  CliUndoTest() {
    TempDrives::Write(drives.Src() / "A.TXT", "new a", kApril3);
    TempDrives::Write(drives.Src() / "B.TXT", "new b", kMarch4);  // older than D:\B.TXT
    TempDrives::Write(drives.Src() / "C.TXT", "only in src", kApril3);
    TempDrives::Write(drives.Src() / "SUB" / "D.TXT", "sub d", kApril3);
    TempDrives::Write(drives.Dst() / "A.TXT", "old a", kMarch4);
    TempDrives::Write(drives.Dst() / "B.TXT", "old b", kApril3);
    TempDrives::Write(drives.Dst() / "E.TXT", "only in dst", kMarch4);
    ::setxattr((drives.Dst() / "A.TXT").c_str(), "user.DOSATTRIB", "0x20", 4, 0);
    ::chmod((drives.Dst() / "B.TXT").c_str(), 0640);
    fs::create_directory(drives.Dst() / "EMPTY");
  }

  // Every file and folder of both drives: content, date to the nanosecond, mode and DOS
  // attributes.
  std::map<std::string, std::string> Snapshot() const {
    std::map<std::string, std::string> tree;
    for (const fs::path& drive : {drives.Src(), drives.Dst()}) {
      for (const auto& entry : fs::recursive_directory_iterator(drive)) {
        struct stat st {};
        ::lstat(entry.path().c_str(), &st);
        // The buffer starts at zero and getxattr returns the length, 4 for "0x20". A file without
        // the attribute gives -1 and is recorded as "-", so losing or gaining the attribute
        // changes the snapshot.
        char attrib[64] = {};
        ssize_t n = ::getxattr(entry.path().c_str(), "user.DOSATTRIB", attrib, sizeof attrib - 1);
        // Relative to the common root, so that the A.TXT of each drive gets its own key.
        std::string key = fs::relative(entry.path(), drives.Root()).string();
        // A folder's own date is the time of its last change of entries, which an undo makes
        // too: only its being there and its mode count.
        tree[key] = (entry.is_directory() ? std::string("<dir>")
                                          : TempDrives::Read(entry.path()) + " mtime " +
                                                std::to_string(st.st_mtim.tv_sec) + "." +
                                                std::to_string(st.st_mtim.tv_nsec)) +
                    " mode " + std::to_string(st.st_mode & 07777) + " attrib " +
                    (n > 0 ? std::string(attrib, static_cast<std::size_t>(n)) : "-");
      }
    }
    return tree;
  }

  fs::path RunsFolder() const { return drives.Root() / "state" / "sumbra" / "runs"; }
  // Journal paths sorted by name; the tests rely on that order being oldest first. The error code
  // makes a runs folder that does not exist yet give an empty list instead of an exception.
  std::vector<fs::path> Journals() const {
    std::vector<fs::path> journals;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(RunsFolder(), ec)) {
      journals.push_back(entry.path());
    }
    std::sort(journals.begin(), journals.end());
    return journals;
  }

  // Both initialisers read drives, which belongs to the base class and so is already constructed.
  ScopedEnv data_home_{"XDG_DATA_HOME", (drives.Root() / "share").string()};
  ScopedEnv state_home_{"XDG_STATE_HOME", (drives.Root() / "state").string()};
};

TEST_F(CliUndoTest, PutsBackEveryModesRunByteForByteAndAnUndoOfTheUndoRedoesIt) {
  const char* const scripts[] = {"REPLACE S:\\*.* D:\\", "COPY S:\\*.* D:\\",
                                 "XCOPY S:\\*.* D:\\",   "MOVE S:\\*.* D:\\",
                                 "DEL D:\\*.*",          "ADD S:\\*.* D:\\",
                                 "MD D:\\MADE",          "FILEDATE D:\\A.TXT [1998-5-20 10:30]",
                                 "RD D:\\EMPTY"};
  for (const char* script : scripts) {
    SCOPED_TRACE(script);
    const auto before = Snapshot();
    CliRun run = RunCli(Args({"exec", "--real", script}));
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const auto after = Snapshot();
    // A script that changed nothing would let the comparisons below pass without proving anything.
    ASSERT_NE(after, before);

    CliRun listed = RunCli({"runs"});
    EXPECT_EQ(listed.exit_code, 0);
    EXPECT_NE(listed.out.find(script), std::string::npos) << listed.out;

    CliRun undo = RunCli({"undo"});
    EXPECT_EQ(undo.exit_code, 0) << undo.err;
    EXPECT_EQ(Snapshot(), before);
    // The undo is a run of its own: undoing it puts the run's result back.
    CliRun redo = RunCli({"undo"});
    EXPECT_EQ(redo.exit_code, 0) << redo.err;
    EXPECT_EQ(Snapshot(), after);
    // Undoes the redo, which also hands the next script the starting tree; without it, files taken
    // by MOVE or DEL would be missing for the scripts after them.
    CliRun again = RunCli({"undo"});
    EXPECT_EQ(again.exit_code, 0) << again.err;
    EXPECT_EQ(Snapshot(), before);
  }
}

TEST_F(CliUndoTest, AFileChangedSinceIsLeftAndNamedItsOldVersionStaysInTheTrash) {
  ASSERT_EQ(RunCli(Args({"exec", "--real", "REPLACE S:\\*.* D:\\", "DEL D:\\E.TXT"})).exit_code, 0);
  TempDrives::Write(drives.Dst() / "A.TXT", "edited after the run");
  CliRun undo = RunCli({"undo"});
  // Exit code 3 tells that the undo left something as it was, unlike 0 for a complete one.
  EXPECT_EQ(undo.exit_code, 3) << undo.err;
  EXPECT_NE(
      undo.err.find((drives.Dst() / "A.TXT").string() + " は実行の後で変更されたので残します"),
      std::string::npos)
      << undo.err;
  EXPECT_EQ(TempDrives::Read(drives.Dst() / "A.TXT"), "edited after the run");
  EXPECT_EQ(TempDrives::Read(drives.Root() / "share" / "Trash" / "files" / "A.TXT"), "old a");
  // The rest went back.
  EXPECT_EQ(TempDrives::Read(drives.Dst() / "E.TXT"), "only in dst");
}

TEST_F(CliUndoTest, ADeletedFileNeverComesBackOverAnotherFile) {
  ASSERT_EQ(RunCli(Args({"exec", "--real", "DEL D:\\E.TXT"})).exit_code, 0);
  // The deleted file's name is taken again before the undo, so restoring it would destroy the
  // newer file.
  TempDrives::Write(drives.Dst() / "E.TXT", "a new file of that name");
  CliRun undo = RunCli({"undo"});
  EXPECT_EQ(undo.exit_code, 3) << undo.err;
  EXPECT_EQ(TempDrives::Read(drives.Dst() / "E.TXT"), "a new file of that name");
  EXPECT_EQ(TempDrives::Read(drives.Root() / "share" / "Trash" / "files" / "E.TXT"), "only in dst");
}

TEST_F(CliUndoTest, NamedRunsAndTheirExitCodes) {
  // With no run recorded yet, undo gives 1; a name that matches no run gives 2, as checked at the
  // end.
  CliRun none = RunCli({"undo"});
  EXPECT_EQ(none.exit_code, 1) << none.err;
  ASSERT_EQ(RunCli(Args({"exec", "--real", "DEL D:\\E.TXT"})).exit_code, 0);
  ASSERT_EQ(RunCli(Args({"exec", "--real", "DEL D:\\A.TXT"})).exit_code, 0);
  // A virtual run and a run that changed nothing leave no journal.
  ASSERT_EQ(RunCli(Args({"exec", "--virtual", "DEL D:\\B.TXT"})).exit_code, 0);
  ASSERT_EQ(Journals().size(), 2u);

  // The journal's file name without extension is the run's name: runs prints it at the start of a
  // line and undo accepts it as argument.
  const std::string first = Journals().front().stem().string();
  CliRun listed = RunCli({"runs"});
  ASSERT_EQ(listed.OutLines().size(), 2u) << listed.out;
  EXPECT_EQ(listed.OutLines()[1].rfind(first, 0), 0u) << listed.out;  // newest first
  EXPECT_NE(listed.OutLines()[1].find("1 deleted"), std::string::npos) << listed.out;

  // Naming the older run undoes that one alone: E.TXT returns while A.TXT, deleted by the later
  // run, stays away.
  CliRun undo = RunCli({"undo", first});
  EXPECT_EQ(undo.exit_code, 0) << undo.err;
  EXPECT_TRUE(fs::exists(drives.Dst() / "E.TXT"));
  EXPECT_FALSE(fs::exists(drives.Dst() / "A.TXT"));
  EXPECT_EQ(RunCli({"undo", "no-such-run"}).exit_code, 2);
  EXPECT_EQ(RunCli({"undo", "../escape"}).exit_code, 2);
}

TEST_F(CliUndoTest, ARunWhoseJournalCannotBeWrittenSaysSoAndStillKeepsTheOldFiles) {
  // A plain file stands where a parent folder is needed, so no state folder can be created below
  // it.
  TempDrives::Write(drives.Root() / "blocked", "");
  ScopedEnv blocked("XDG_STATE_HOME", (drives.Root() / "blocked" / "state").string());
  CliRun run = RunCli(Args({"exec", "--real", "DEL D:\\E.TXT", "DEL D:\\A.TXT"}));
  EXPECT_EQ(run.exit_code, 0) << run.err;
  const std::string told = "実行の記録を書けないので、この実行は元に戻せません";
  const std::size_t first = run.err.find(told);
  EXPECT_NE(first, std::string::npos) << run.err;
  // Two deletions, one message. Had the first search failed, npos + 1 wraps to 0 and this search
  // merely repeats it from the start.
  EXPECT_EQ(run.err.find(told, first + 1), std::string::npos) << run.err;  // once a run
  EXPECT_TRUE(fs::exists(drives.Root() / "share" / "Trash" / "files" / "E.TXT"));
  EXPECT_TRUE(fs::exists(drives.Root() / "share" / "Trash" / "files" / "A.TXT"));
}

TEST_F(CliUndoTest, OnlyTheNewestFiftyRunsAreKept) {
  for (int i = 0; i < 52; ++i) {
    // Written anew each time, since the previous run deleted it and a run that changes nothing
    // leaves no journal.
    TempDrives::Write(drives.Dst() / "N.TXT", std::to_string(i));
    ASSERT_EQ(RunCli(Args({"exec", "--real", "DEL D:\\N.TXT"})).exit_code, 0);
  }
  EXPECT_EQ(Journals().size(), 50u);
}

TEST_F(CliUndoTest, ARunKilledHalfwayIsUndoneAsFarAsItWent) {
  // Enough files that the run is still going when the journal shows its first changes.
  for (int i = 0; i < 3000; ++i) {
    const std::string name = "F" + std::to_string(i) + ".TXT";
    TempDrives::Write(drives.Src() / "MANY" / name, "new " + std::to_string(i), kApril3);
    TempDrives::Write(drives.Dst() / "MANY" / name, "old " + std::to_string(i), kMarch4);
  }
  const auto before = Snapshot();
  const pid_t pid =
      StartCli(Args({"exec", "--real", "--quiet", "REPLACE S:\\MANY\\*.* D:\\MANY\\"}));
  bool mid_run = false;
  // Polls at 200 microsecond intervals, so at least 4 seconds of waiting in all (20000 x 200)
  // before giving up.
  for (int wait = 0; wait < 20000; ++wait) {
    std::vector<fs::path> journals = Journals();
    if (!journals.empty()) {
      std::ifstream in(journals.front());
      int lines = 0;
      for (std::string line; std::getline(in, line);) ++lines;
      // More than 20 journal lines show that changes are under way, with most of the 3000 files
      // still to come.
      if (lines > 20) {
        // kill also succeeds on a child that has ended but has not been waited for, so this alone
        // does not prove the run was interrupted; the exit code below settles it.
        mid_run = ::kill(pid, SIGKILL) == 0;
        break;
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  // Waiting comes before the snapshot and the undo, so that the run can no longer change files
  // under them. A normal exit code here means it finished first, and the test is skipped.
  const int code = WaitForCli(pid);
  if (!mid_run || code != -1) GTEST_SKIP() << "the run ended before it could be killed";
  ASSERT_NE(Snapshot(), before);

  CliRun undo = RunCli({"undo"});
  EXPECT_EQ(undo.exit_code, 0) << undo.err;
  EXPECT_EQ(Snapshot(), before);
}

}  // namespace
}  // namespace sumbra::testing

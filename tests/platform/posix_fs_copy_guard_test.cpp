// What a copy guards against on a Linux folder that other programs share: a source that
// changes while it is copied or before a move deletes it, a destination name that is a link,
// leftovers of copies that were killed, and a copy abandoned halfway. Each failure says why.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>

#include "platform/posix/copy_temporaries.h"
#include "posix_fs_fixture.h"
#include "support/cp932_text.h"
#include "support/error_keeping_fs.h"
#include "support/scoped_mount.h"

namespace sumbra::testing {
namespace {

namespace fs = std::filesystem;
using platform::ErrorSide;
using platform::FileStamp;

using PosixFsCopyGuard = PosixFsTest;

// Three chunks' worth, so a change made at the first chunk comes before the end.
const std::string& BigContent() {
  // Built once, on the first call, and then handed out by reference, so the tests that use it
  // don't each pay for filling 20 MiB.
  static const std::string content = [] {
    std::string bytes(20 << 20, '\0');
    // Byte i is (13 * i + 5) mod 256: 5, 18, 31 and so on, with i = 19 giving 252 and i = 20
    // wrapping to 9. As 13 is odd, the pattern repeats only after 256 bytes, so data lost or
    // shifted by some other amount shows up in a comparison.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 13 + 5);
    return bytes;
  }();
  return content;
}

// Host names beginning as a copy's temporary does.
std::vector<std::string> Temporaries(const fs::path& folder) {
  // The names come in whatever order the directory gives them, so callers compare the count or
  // sort first. The match is on the prefix alone, which is looser than
  // platform::IsCopyTemporaryName.
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    if (name.rfind(".sumbra-copy-", 0) == 0) found.push_back(name);
  }
  return found;
}

// The name becomes part of the generated test name, so it may hold letters and digits only. The
// change receives the host path of the source, not its drive path.
struct SourceChange {
  const char* name;
  std::function<void(const fs::path& source)> change;
};

// The bool goes into named_temporary_files, so each change is tried both with a temporary that has
// a name in the folder and with one that has none.
class PosixFsSourceChangesWhileCopied
    : public PosixFsTest,
      public ::testing::WithParamInterface<std::tuple<SourceChange, bool>> {};

// The source is altered from inside the progress callback, which is the one point where the test
// can act while CopyFile is still running. The failure must blame the source and leave the
// destination folder as it was.
TEST_P(PosixFsSourceChangesWhileCopied, FailsAndKeepsTheOldDestination) {
  const auto& [change, named] = GetParam();
  faults_->named_temporary_files = named;
  TempDrives::Write(drives_.Src() / "BIG.BIN", BigContent(), 1600000000);
  TempDrives::Write(drives_.Dst() / "BIG.BIN", "old destination", 1000000000);

  bool changed = false;
  // Filled with values no real copy would give, so that a write to the stamp on the failing path
  // is noticed.
  FileStamp stamp{1, 2, 3, 4};
  EXPECT_FALSE(fs_.CopyFile(
      "S:\\BIG.BIN", "D:\\BIG.BIN",
      [&](std::uint64_t, std::uint64_t) {
        // Changes the source once, at the first call; a repeat at later chunks would append or
        // rewrite again and blur what is being tested.
        if (!changed) change.change(drives_.Src() / "BIG.BIN");
        changed = true;
        // True lets the copy go on, so the failure has to come from noticing the change; false
        // would end it with ECANCELED instead.
        return true;
      },
      platform::CopyDurability::kDurable, &stamp));
  EXPECT_EQ(fs_.Last().code, ESTALE) << fs_.Last().text;
  EXPECT_EQ(fs_.Last().side, ErrorSide::kSource);
  EXPECT_EQ(fs_.Last().Reason(), ToCp932("コピー中に変更されました"));
  EXPECT_EQ(stamp, (FileStamp{1, 2, 3, 4}));  // no stamp for a copy that failed
  EXPECT_EQ(TempDrives::Read(drives_.Dst() / "BIG.BIN"), "old destination");
  EXPECT_EQ(TempDrives::MTime(drives_.Dst() / "BIG.BIN"), 1000000000);
  // The listing includes names that begin with a dot, so a temporary left behind would appear here
  // as a second entry.
  EXPECT_EQ(HostNames(drives_.Dst()), std::vector<std::string>{"BIG.BIN"});
}

// Three changes times two kinds of temporary make six tests. Truncating cuts 20 MiB to 8 MiB and
// appending adds 4 bytes, so both alter the size; the rewrite keeps the size, and the last-write
// time has to give it away.
INSTANTIATE_TEST_SUITE_P(
    Changes, PosixFsSourceChangesWhileCopied,
    ::testing::Combine(
        ::testing::Values(
            SourceChange{"Truncated", [](const fs::path& p) { fs::resize_file(p, 8 << 20); }},
            SourceChange{"Appended",
                         [](const fs::path& p) {
                           std::ofstream(p, std::ios::binary | std::ios::app) << "more";
                         }},
            SourceChange{"RewrittenInPlace",
                         [](const fs::path& p) {
                           // Same size, other bytes, another last-write time.
                           std::fstream(p, std::ios::binary | std::ios::in | std::ios::out)
                               << "overwritten";
                           // The unnamed stream above is destroyed at the end of its statement,
                           // which flushes and closes it. Setting the time must come after that,
                           // or the late write would replace it with the current time.
                           struct timeval times[2] = {{1700000000, 0}, {1700000000, 0}};
                           ::utimes(p.c_str(), times);
                         }}),
        ::testing::Bool()),
    [](const auto& info) {
      // Joins both parameters, as in TruncatedNamed or AppendedNameless, since each generated test
      // needs a name of its own.
      return std::string(std::get<0>(info.param).name) +
             (std::get<1>(info.param) ? "Named" : "Nameless");
    });

// Pins down what the stamp consists of, because the delete that ends a move compares the source
// against it.
TEST_F(PosixFsCopyGuard, GivesTheStampOfTheSourceAsCopied) {
  TempDrives::Write(drives_.Src() / "A.TXT", "content", 1600000000);
  FileStamp stamp;
  ASSERT_TRUE(fs_.CopyFile("S:\\A.TXT", "D:\\A.TXT", {}, platform::CopyDurability::kCached, &stamp))
      << fs_.Last().text;
  struct stat st {};
  ASSERT_EQ(::stat((drives_.Src() / "A.TXT").c_str(), &st), 0);
  // The fields are device, inode, size and last-write time in nanoseconds. The size is 7 for
  // "content", and the time is 1600000000 * 1000000000 = 1.6e18, which fits in 64 signed bits; the
  // LL suffix keeps the product in at least that width.
  EXPECT_EQ(stamp, (FileStamp{st.st_dev, st.st_ino, 7,
                              st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec}));
}

// The root folder is passed along so that a change can prepare or park a file outside the source
// folder and then rename it, which works only within one file system. The flag says whether the
// delete must still go through.
struct ChangeBeforeDelete {
  const char* name;
  std::function<void(const fs::path& source, const fs::path& root)> change;
  bool deleted;
};

class PosixFsDeleteOfACopiedSource : public PosixFsTest,
                                     public ::testing::WithParamInterface<ChangeBeforeDelete> {};

// Plays the two halves of a move: copy and take the stamp, let something happen to the source,
// then delete on condition that the stamp still fits. A refusal must keep the changed source,
// since the copy doesn't hold its new content.
TEST_P(PosixFsDeleteOfACopiedSource, GoesOnlyWhileTheSourceIsAsCopied) {
  const ChangeBeforeDelete& c = GetParam();
  const fs::path source = drives_.Src() / "A.TXT";
  TempDrives::Write(source, "as copied", 1600000000);
  FileStamp stamp;
  ASSERT_TRUE(
      fs_.CopyFile("S:\\A.TXT", "D:\\A.TXT", {}, platform::CopyDurability::kDurable, &stamp));
  c.change(source, drives_.Root());
  // Taken after the change, so that a refused delete can be shown to have left the new bytes
  // alone. For a link the content isn't compared, hence the empty string.
  const std::string before = fs::is_symlink(source) ? "" : TempDrives::Read(source);

  EXPECT_EQ(fs_.DeleteFile("S:\\A.TXT", &stamp), c.deleted) << fs_.Last().text;
  if (c.deleted) {
    // symlink_status looks at the name itself; a plain exists would follow a link and report a
    // dangling one as gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(source)));
  } else {
    EXPECT_EQ(fs_.Last().code, ESTALE);
    EXPECT_EQ(fs_.Last().side, ErrorSide::kSource);
    EXPECT_EQ(fs_.Last().Reason(), ToCp932("コピーの後で変更されました"));
    EXPECT_TRUE(fs::exists(fs::symlink_status(source)));
    if (!fs::is_symlink(source)) {
      EXPECT_EQ(TempDrives::Read(source), before);
    }
  }
  EXPECT_EQ(TempDrives::Read(drives_.Dst() / "A.TXT"), "as copied");
}

// Writing an extended attribute leaves inode, size and last-write time alone, so AttributesChanged
// still matches its stamp and the delete goes ahead. The last three cases must be refused.
INSTANTIATE_TEST_SUITE_P(
    Changes, PosixFsDeleteOfACopiedSource,
    ::testing::Values(
        ChangeBeforeDelete{"Unchanged", [](const fs::path&, const fs::path&) {}, true},
        ChangeBeforeDelete{"AttributesChanged",
                           [](const fs::path& p, const fs::path&) {
                             ::setxattr(p.c_str(), "user.DOSATTRIB", "0x22", 4, 0);
                           },
                           true},
        ChangeBeforeDelete{"Appended",
                           [](const fs::path& p, const fs::path&) {
                             // The size grows from 9 bytes to 18, so the stamp no longer fits
                             // whatever the clock says.
                             std::ofstream(p, std::ios::binary | std::ios::app) << " and more";
                           },
                           false},
        ChangeBeforeDelete{"RenamedOver",
                           [](const fs::path& p, const fs::path& root) {
                             // Same size and time, another file: only its identity tells.
                             TempDrives::Write(root / "other.txt", "not copy!", 1600000000);
                             // A rename keeps the inode and time of other.txt, and both texts are
                             // 9 bytes long, so device, size and time all match and the inode
                             // alone differs.
                             fs::rename(root / "other.txt", p);
                           },
                           false},
        ChangeBeforeDelete{"ReplacedByALink",
                           [](const fs::path& p, const fs::path& root) {
                             // The moved file is the very one that was copied, so a check that
                             // followed the link would find a perfect match. The stamp has to be
                             // compared with what the name itself refers to.
                             fs::rename(p, root / "moved.txt");
                             fs::create_symlink(root / "moved.txt", p);
                           },
                           false}),
    [](const auto& info) { return std::string(info.param.name); });

// Covers a link to an existing file and a dangling one. Both must be refused before anything is
// written, and the error must lie with the destination.
TEST_F(PosixFsCopyGuard, RefusesADestinationLinkAndLeavesLinkAndTargetAlone) {
  TempDrives::Write(drives_.Src() / "A.TXT", "fresh");
  TempDrives::Write(drives_.Root() / "elsewhere.txt", "stale", 1000000000);
  fs::create_symlink(drives_.Root() / "elsewhere.txt", drives_.Dst() / "A.TXT");
  fs::create_symlink(drives_.Root() / "nothing.txt", drives_.Dst() / "B.TXT");

  for (const char* destination : {"D:\\A.TXT", "D:\\B.TXT"}) {
    EXPECT_FALSE(fs_.CopyFile("S:\\A.TXT", destination)) << destination;
    // ELOOP is also what open reports for a final link under O_NOFOLLOW.
    EXPECT_EQ(fs_.Last().code, ELOOP) << fs_.Last().text;
    EXPECT_EQ(fs_.Last().side, ErrorSide::kDestination);
    EXPECT_EQ(fs_.Last().Reason(), ToCp932("書き込み先がシンボリックリンクです"));
  }
  EXPECT_EQ(TempDrives::Read(drives_.Root() / "elsewhere.txt"), "stale");
  EXPECT_EQ(TempDrives::MTime(drives_.Root() / "elsewhere.txt"), 1000000000);
  EXPECT_EQ(fs::read_symlink(drives_.Dst() / "A.TXT"), drives_.Root() / "elsewhere.txt");
  EXPECT_EQ(fs::read_symlink(drives_.Dst() / "B.TXT"), drives_.Root() / "nothing.txt");
  // A plain open with O_CREAT would follow the dangling link and create its target, so the absence
  // of this file shows that B.TXT was not opened that way.
  EXPECT_FALSE(fs::exists(drives_.Root() / "nothing.txt"));
  EXPECT_EQ(HostNames(drives_.Dst()), (std::vector<std::string>{"A.TXT", "B.TXT"}));
}

// The parameter says whether the destination exists when the copy starts; the two cases end
// differently once a link has taken the name.
class PosixFsLinkPlantedDuringCopy : public PosixFsTest,
                                     public ::testing::WithParamInterface<bool> {};

// The link appears only after the copy has begun, so a check of the destination made at the start
// cannot catch it. Whatever the outcome, the file the link points to must keep its bytes and its
// time.
TEST_P(PosixFsLinkPlantedDuringCopy, IsNeverWrittenThrough) {
  const bool replacing = GetParam();
  TempDrives::Write(drives_.Src() / "BIG.BIN", BigContent());
  TempDrives::Write(drives_.Root() / "victim.txt", "root only", 1000000000);
  if (replacing) TempDrives::Write(drives_.Dst() / "BIG.BIN", "old");
  bool planted = false;
  bool copied = fs_.CopyFile("S:\\BIG.BIN", "D:\\BIG.BIN", [&](std::uint64_t, std::uint64_t) {
    if (!planted) {
      // In the New case there is nothing to remove yet; fs::remove then returns false without
      // throwing, so one callback serves both cases.
      fs::remove(drives_.Dst() / "BIG.BIN");
      fs::create_symlink(drives_.Root() / "victim.txt", drives_.Dst() / "BIG.BIN");
    }
    planted = true;
    return true;
  });
  EXPECT_EQ(TempDrives::Read(drives_.Root() / "victim.txt"), "root only");
  EXPECT_EQ(TempDrives::MTime(drives_.Root() / "victim.txt"), 1000000000);
  if (replacing) {
    // The rename takes the name over: the link goes, the file it pointed to stays.
    ASSERT_TRUE(copied) << fs_.Last().text;
    EXPECT_FALSE(fs::is_symlink(drives_.Dst() / "BIG.BIN"));
    EXPECT_EQ(TempDrives::Read(drives_.Dst() / "BIG.BIN"), BigContent());
  } else {
    // A new file never takes a name someone else took meanwhile.
    EXPECT_FALSE(copied);
    EXPECT_EQ(fs_.Last().code, EEXIST);
    // The refused copy must also leave the planted link in place and not clear it away as if it
    // were its own.
    EXPECT_TRUE(fs::is_symlink(drives_.Dst() / "BIG.BIN"));
  }
  EXPECT_EQ(HostNames(drives_.Dst()), std::vector<std::string>{"BIG.BIN"});
}

INSTANTIATE_TEST_SUITE_P(Destinations, PosixFsLinkPlantedDuringCopy, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Replacing" : "New"; });

// A child that starts a copy with a named temporary and stops at its first chunk: killed
// there, or, given a pipe, holding its temporary until a byte comes, then finishing the copy.
pid_t StartCopyThatStops(platform::DosFs& fs, VolumeFaults& faults, const char* source,
                         const char* destination, const int* go = nullptr) {
  // The child works on its own copy of the memory, so switching on named temporaries below does
  // not reach the parent's faults. A failed fork returns -1 to the caller, which is why callers
  // check for a pid above 0.
  pid_t child = ::fork();
  if (child != 0) return child;
  // Without this the child would hold a write end of its own pipe, and its read could not see end
  // of file if the parent went away. With it, such a read returns 0 and the copy is abandoned
  // instead of hanging.
  if (go) ::close(go[1]);
  faults.named_temporary_files = true;
  bool waited = false;
  bool ok = fs.CopyFile(source, destination, [&](std::uint64_t, std::uint64_t) {
    // SIGKILL cannot be caught, so no destructor or cleanup code runs and the temporary stays in
    // the folder, just as after a real kill.
    if (!go) ::raise(SIGKILL);
    char byte;
    // Only the first chunk waits for the byte; the parent sends a single one, so a second read
    // would block or meet end of file.
    if (!waited && ::read(go[0], &byte, 1) != 1) return false;
    waited = true;
    return true;
  });
  ::_exit(ok ? 0 : 1);
}

// Two temporaries lie side by side, one whose process is dead and one whose process is still
// copying. The next copy into the folder must clear away the first and spare the second.
TEST_F(PosixFsCopyGuard, RemovesTheTemporaryAKilledCopyLeftAndKeepsOneInUse) {
  TempDrives::Write(drives_.Src() / "KILLED.BIN", BigContent());
  TempDrives::Write(drives_.Src() / "HELD.BIN", BigContent());
  TempDrives::Write(drives_.Src() / "LATER.TXT", "later");
  // A second backend with its own faults, so the children's copies and the sweep under test don't
  // share any state that one backend might keep about a folder.
  auto other_faults = std::make_shared<VolumeFaults>();
  other_faults->named_temporary_files = true;
  auto other_backend = FaultInjectingVolume::Drives(drives_.Drives(), other_faults);
  ErrorKeepingFs other(*other_backend);
  // Both children copy through a fork of `other`: it sweeps the folder now, before either
  // leaves a temporary, so the holder cannot sweep away the killed child's leftover before
  // the sweep this test is about, whichever child the scheduler runs first.
  ASSERT_TRUE(other.CopyFile("S:\\LATER.TXT", "D:\\SWEPT.TXT")) << other.Last().text;
  ASSERT_TRUE(other.DeleteFile("D:\\SWEPT.TXT")) << other.Last().text;

  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  pid_t holder =
      StartCopyThatStops(*other_backend, *other_faults, "S:\\HELD.BIN", "D:\\HELD.BIN", go);
  ASSERT_GT(holder, 0);
  // No pipe is passed, so this child kills itself at its first chunk.
  pid_t killed =
      StartCopyThatStops(*other_backend, *other_faults, "S:\\KILLED.BIN", "D:\\KILLED.BIN");
  ASSERT_GT(killed, 0);
  int status = 0;
  // Waiting makes sure the process is gone, and with it any file lock it held, before the sweep
  // runs.
  ASSERT_EQ(::waitpid(killed, &status, 0), killed);
  // Shows that the child died by a signal; had it finished or failed normally, it would have left
  // nothing to sweep.
  ASSERT_TRUE(WIFSIGNALED(status));
  // The holder is at its first chunk once its temporary has grown.
  for (int tries = 0; tries < 5000 && Temporaries(drives_.Dst()).size() < 2; ++tries) {
    ::usleep(1000);
  }
  // The loop above gives up after 5000 tries of 1 ms, about five seconds. Both temporaries must be
  // there, or finding one left after the sweep would prove nothing.
  ASSERT_EQ(Temporaries(drives_.Dst()).size(), 2u);
  const std::vector<std::string> before = Temporaries(drives_.Dst());

  ASSERT_TRUE(fs_.CopyFile("S:\\LATER.TXT", "D:\\LATER.TXT")) << fs_.Last().text;
  const std::vector<std::string> after = Temporaries(drives_.Dst());
  // The count alone doesn't tell which temporary survived; the holder's successful finish below
  // does.
  ASSERT_EQ(after.size(), 1u);

  // The one left is the holder's: it finishes its copy under the right name.
  ASSERT_EQ(::write(go[1], "g", 1), 1);
  ::close(go[1]);
  ASSERT_EQ(::waitpid(holder, &status, 0), holder);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ::close(go[0]);
  EXPECT_EQ(TempDrives::Read(drives_.Dst() / "HELD.BIN"), BigContent());
  // KILLED.BIN must be absent: a copy that was cut off may not show up under its final name.
  EXPECT_EQ(HostNames(drives_.Dst()), (std::vector<std::string>{"HELD.BIN", "LATER.TXT"}));
}

// A file of a temporary's name, with the mark given (none when empty).
void WriteLookAlike(const fs::path& path, const std::string& mark) {
  // The fixed old time lets a test see whether a file that should be spared was rewritten. The
  // ASSERT below leaves this helper only, not the test that called it.
  TempDrives::Write(path, "a user's own bytes", 1000000000);
  if (!mark.empty()) {
    ASSERT_EQ(::setxattr(path.c_str(), platform::kCopyTemporaryMarkAttribute, mark.data(),
                         mark.size(), 0),
              0);
  }
}

// Four files have a temporary's name, but only the first has a mark that fits both its own name
// and this machine. The others must survive, as they might belong to a user or to a copy still
// running elsewhere.
TEST_F(PosixFsCopyGuard, RemovesOnlyATemporaryThatBearsItsOwnMarkOfThisMachine) {
  const std::string ours = platform::CopyTemporaryName(1);
  const std::string plain = platform::CopyTemporaryName(2);
  const std::string other_name = platform::CopyTemporaryName(3);
  const std::string other_machine = platform::CopyTemporaryName(4);
  // Starts from the mark that would be right for this very name, so that after the change below
  // the altered last digit is the only thing wrong with it.
  std::string foreign = platform::CopyTemporaryMark(other_machine);
  // Any digit other than '0' becomes '0', and '0' becomes '1', so the result differs whatever this
  // machine's mark ends in.
  foreign.back() = foreign.back() == '0' ? '1' : '0';
  WriteLookAlike(drives_.Dst() / ours, platform::CopyTemporaryMark(ours));
  WriteLookAlike(drives_.Dst() / plain, "");
  // A leftover of ours copied under another such name, with its attributes.
  WriteLookAlike(drives_.Dst() / other_name, platform::CopyTemporaryMark(ours));
  // Written by a copy on another machine, whose lock a share may not pass on to us.
  WriteLookAlike(drives_.Dst() / other_machine, foreign);
  TempDrives::Write(drives_.Src() / "A.TXT", "new");
  faults_->named_temporary_files = true;

  ASSERT_TRUE(fs_.CopyFile("S:\\A.TXT", "D:\\A.TXT")) << fs_.Last().text;
  // The first name is missing from the list because its file was swept. The dot sorts before 'A',
  // so the temporaries come ahead of A.TXT.
  EXPECT_EQ(HostNames(drives_.Dst()),
            (std::vector<std::string>{plain, other_name, other_machine, "A.TXT"}));
  for (const std::string& name : {plain, other_name, other_machine}) {
    EXPECT_EQ(TempDrives::Read(drives_.Dst() / name), "a user's own bytes") << name;
    EXPECT_EQ(TempDrives::MTime(drives_.Dst() / name), 1000000000) << name;
  }
  // Where marks can be kept, files that don't bear the right one are passed over silently.
  EXPECT_TRUE(notices_.empty());

  // The copy keeps nothing of its temporary's mark, made with a name or linked to one to
  // replace the old file.
  auto mark_of_copy = [&] {
    char value[64];
    ssize_t n = ::getxattr((drives_.Dst() / "A.TXT").c_str(), platform::kCopyTemporaryMarkAttribute,
                           value, sizeof value);
    return n < 0 ? std::string("<none>") : std::string(value, static_cast<std::size_t>(n));
  };
  EXPECT_EQ(mark_of_copy(), "<none>");
  // The second copy finds A.TXT already there and runs without a named temporary, so it takes the
  // other route to replacing a file.
  faults_->named_temporary_files = false;
  ASSERT_TRUE(fs_.CopyFile("S:\\A.TXT", "D:\\A.TXT")) << fs_.Last().text;
  EXPECT_EQ(mark_of_copy(), "<none>");
}

// ramfs keeps no user attributes: there a temporary's name is its mark. What a killed copy
// left goes with the next copy; another machine's stays, and so does one of the earlier form
// whose name carries no mark, of which the user is told once per folder.
TEST_F(PosixFsCopyGuard, WhereNoAttributeCanBeKeptTheNameIsTheMark) {
  const fs::path where = drives_.Root() / "bare";
  fs::create_directories(where);
  ScopedMount bare_mount(where, ScopedMount::kWithoutUserAttributes);
  // Mounting can be impossible where the test runs, and then the test is skipped, not failed.
  if (!bare_mount.Mounted()) GTEST_SKIP() << bare_mount.WhyNot();
  auto bare_faults = std::make_shared<VolumeFaults>();
  // Drive B is the mounted folder, while S stays on the ordinary file system, so only the
  // destination lacks user attributes.
  auto bare_backend = FaultInjectingVolume::Drives(
      {{'S', drives_.Src().string()}, {'B', where.string()}}, bare_faults);
  ErrorKeepingFs bare(*bare_backend);
  std::vector<std::string> notices;
  bare.SetNoticeSink([&](platform::NoticeKind, const platform::NoticeText& notice) {
    notices.push_back(notice.text);
  });
  TempDrives::Write(drives_.Src() / "KILLED.BIN", BigContent());
  TempDrives::Write(drives_.Src() / "LATER.TXT", "later");
  const std::string earlier_form = ".sumbra-copy-00000000000000aa.tmp";
  std::string other_machine = platform::CopyTemporaryName(5);
  // The name ends in the four characters ".tmp", so size - 5 is the index of the last digit before
  // them, which belongs to the machine's part.
  char& machine_digit = other_machine[other_machine.size() - 5];
  machine_digit = machine_digit == '0' ? '1' : '0';
  // Both names must still count as temporaries; otherwise they would be left alone merely for
  // being ordinary files, and the test would pass for the wrong reason.
  ASSERT_TRUE(platform::IsCopyTemporaryName(earlier_form));
  ASSERT_TRUE(platform::IsCopyTemporaryName(other_machine));
  WriteLookAlike(where / earlier_form, "");
  WriteLookAlike(where / other_machine, "");

  pid_t killed =
      StartCopyThatStops(*bare_backend, *bare_faults, "S:\\KILLED.BIN", "B:\\KILLED.BIN");
  ASSERT_GT(killed, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(killed, &status, 0), killed);
  ASSERT_TRUE(WIFSIGNALED(status));
  // The two files planted above and the one left by the killed child.
  ASSERT_EQ(Temporaries(where).size(), 3u);

  ASSERT_TRUE(bare.CopyFile("S:\\LATER.TXT", "B:\\LATER.TXT")) << bare.Last().text;
  // A second copy into the same folder gives the notice a chance to be repeated, which the check
  // of the notices below would catch.
  ASSERT_TRUE(bare.CopyFile("S:\\LATER.TXT", "B:\\AGAIN.TXT")) << bare.Last().text;
  std::vector<std::string> left = Temporaries(where);
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{other_machine, earlier_form}));  // in byte order
  EXPECT_EQ(TempDrives::Read(where / other_machine), "a user's own bytes");
  // One entry for two copies: the earlier form is reported once, and the other machine's file is
  // kept without a word.
  EXPECT_EQ(notices,
            std::vector<std::string>{
                ToCp932("消しません (中断されたコピーの残りか、このファイルシステムでは確かめら"
                        "れません): ") +
                (where / earlier_form).string()});
}

TEST(CopyTemporaryName, IsRecognisedExactly) {
  EXPECT_TRUE(platform::IsCopyTemporaryName(platform::CopyTemporaryName(0x0123456789abcdefULL)));
  // The form earlier versions wrote, without the machine's part.
  EXPECT_TRUE(platform::IsCopyTemporaryName(".sumbra-copy-0123456789abcdef.tmp"));
  // Each name misses the pattern by one detail: a cut or doubled ending, a capital, the missing
  // dot, 15 digits instead of 16, the non-hex letter g, or an underscore between the groups.
  // Accepting any of them would let a sweep consider a file that no copy made.
  for (const char* other :
       {".sumbra-copy-0123456789abcdef.tm", ".sumbra-copy-0123456789ABCDEF.tmp",
        "sumbra-copy-0123456789abcdef.tmp", ".sumbra-copy-0123456789abcde.tmp",
        ".sumbra-copy-0123456789abcdeg.tmp", ".sumbra-copy-0123456789abcdef-0123456789abcde.tmp",
        ".sumbra-copy-0123456789abcdef_0123456789abcdef.tmp",
        ".sumbra-copy-0123456789abcdef-0123456789abcdeF.tmp",
        ".sumbra-copy-0123456789abcdef-0123456789abcdef.tmp.tmp"}) {
    EXPECT_FALSE(platform::IsCopyTemporaryName(other)) << other;
  }
}

class PosixFsAbandonedCopy : public PosixFsTest, public ::testing::WithParamInterface<bool> {};

// Answering false to the progress callback is how a caller cancels. The old destination must
// survive with its time, and neither kind of temporary may remain.
TEST_P(PosixFsAbandonedCopy, LeavesTheOldDestinationAndNoTemporary) {
  faults_->named_temporary_files = GetParam();
  TempDrives::Write(drives_.Src() / "BIG.BIN", BigContent());
  TempDrives::Write(drives_.Dst() / "BIG.BIN", "old destination", 1000000000);
  int calls = 0;
  EXPECT_FALSE(fs_.CopyFile("S:\\BIG.BIN", "D:\\BIG.BIN", [&](std::uint64_t, std::uint64_t) {
    ++calls;
    return false;
  }));
  // The content spans several chunks, so a single call shows that the copy stops at the first
  // refusal.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(fs_.Last().code, ECANCELED);
  EXPECT_EQ(fs_.Last().Reason(), ToCp932("中止しました"));
  EXPECT_EQ(TempDrives::Read(drives_.Dst() / "BIG.BIN"), "old destination");
  EXPECT_EQ(TempDrives::MTime(drives_.Dst() / "BIG.BIN"), 1000000000);
  EXPECT_EQ(HostNames(drives_.Dst()), std::vector<std::string>{"BIG.BIN"});
}

INSTANTIATE_TEST_SUITE_P(TemporaryFiles, PosixFsAbandonedCopy, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Named" : "Nameless"; });

// One failing operation and what the user is to be told about it. Prepare runs after S:\A.TXT has
// been written, so it may change or remove that file.
struct ReasonCase {
  const char* name;
  std::function<void(TempDrives&)> prepare;
  bool copy;           // else a delete of the source
  const char* source;  // S:\A.TXT exists
  const char* destination;
  ErrorSide side;
  const char* reason;  // UTF-8
};

class PosixFsFailureReason : public PosixFsTest,
                             public ::testing::WithParamInterface<ReasonCase> {};

TEST_P(PosixFsFailureReason, SaysWhyInTheUsersWords) {
  const ReasonCase& c = GetParam();
  TempDrives::Write(drives_.Src() / "A.TXT", "source");
  c.prepare(drives_);
  // Exactly one of the two operations runs; for a delete the destination is ignored.
  EXPECT_FALSE(c.copy ? fs_.CopyFile(c.source, c.destination) : fs_.DeleteFile(c.source));
  EXPECT_EQ(fs_.Last().Reason(), ToCp932(c.reason)) << fs_.Last().text;
  EXPECT_EQ(fs_.Last().side, c.side) << fs_.Last().text;
}

// The wording depends on the side: a missing source folder reads as a missing file, while a
// missing destination folder or drive reads as a missing folder. The side is kNone where neither
// end alone is at fault, as with one file named twice or a plain delete.
INSTANTIATE_TEST_SUITE_P(
    Failures, PosixFsFailureReason,
    ::testing::Values(
        ReasonCase{.name = "ReadOnlyDestination",
                   .prepare =
                       [](TempDrives& d) {
                         TempDrives::Write(d.Dst() / "A.TXT", "old");
                         ::chmod((d.Dst() / "A.TXT").c_str(), 0444);
                       },
                   .copy = true,
                   .source = "S:\\A.TXT",
                   .destination = "D:\\A.TXT",
                   .side = ErrorSide::kDestination,
                   .reason = "書き込みが禁止されています"},
        ReasonCase{.name = "HiddenDestination",
                   .prepare =
                       [](TempDrives& d) {
                         // The mode stays writable here, so the refusal can only come from the
                         // attribute.
                         TempDrives::Write(d.Dst() / "A.TXT", "old");
                         ::setxattr((d.Dst() / "A.TXT").c_str(), "user.DOSATTRIB", "0x22", 4, 0);
                       },
                   .copy = true,
                   .source = "S:\\A.TXT",
                   .destination = "D:\\A.TXT",
                   .side = ErrorSide::kDestination,
                   .reason = "隠しファイルには上書きできません"},
        ReasonCase{.name = "SystemDestination",
                   .prepare =
                       [](TempDrives& d) {
                         TempDrives::Write(d.Dst() / "A.TXT", "old");
                         ::setxattr((d.Dst() / "A.TXT").c_str(), "user.DOSATTRIB", "0x24", 4, 0);
                       },
                   .copy = true,
                   .source = "S:\\A.TXT",
                   .destination = "D:\\A.TXT",
                   .side = ErrorSide::kDestination,
                   .reason = "システムファイルには上書きできません"},
        ReasonCase{.name = "SameFile",
                   .prepare = [](TempDrives&) {},
                   .copy = true,
                   .source = "S:\\A.TXT",
                   .destination = "S:\\a.txt",
                   .side = ErrorSide::kNone,
                   .reason = "同じファイルです"},
        ReasonCase{.name = "CaseTwins",
                   .prepare =
                       [](TempDrives& d) {
                         // Neither host name is spelled exactly A.TXT, so both fit the requested
                         // name equally well and the copy must refuse instead of picking one.
                         TempDrives::Write(d.Dst() / "a.txt", "one");
                         TempDrives::Write(d.Dst() / "A.Txt", "two");
                       },
                   .copy = true,
                   .source = "S:\\A.TXT",
                   .destination = "D:\\A.TXT",
                   .side = ErrorSide::kDestination,
                   .reason = "名前が大文字・小文字だけ違うファイルがあります"},
        ReasonCase{.name = "SourceGone",
                   .prepare = [](TempDrives& d) { fs::remove(d.Src() / "A.TXT"); },
                   .copy = true,
                   .source = "S:\\A.TXT",
                   .destination = "D:\\A.TXT",
                   .side = ErrorSide::kSource,
                   .reason = "ファイルが見つかりません"},
        ReasonCase{.name = "SourceFolderGone",
                   .prepare = [](TempDrives&) {},
                   .copy = true,
                   .source = "S:\\GONE\\A.TXT",
                   .destination = "D:\\A.TXT",
                   .side = ErrorSide::kSource,
                   .reason = "ファイルが見つかりません"},
        ReasonCase{.name = "DestinationFolderMissing",
                   .prepare = [](TempDrives&) {},
                   .copy = true,
                   .source = "S:\\A.TXT",
                   .destination = "D:\\NOPE\\A.TXT",
                   .side = ErrorSide::kDestination,
                   .reason = "フォルダーが見つかりません"},
        ReasonCase{.name = "DestinationDriveMissing",
                   .prepare = [](TempDrives&) {},
                   .copy = true,
                   .source = "S:\\A.TXT",
                   .destination = "Q:\\A.TXT",
                   .side = ErrorSide::kDestination,
                   .reason = "フォルダーが見つかりません"},
        ReasonCase{.name = "ReadOnlyFileDeleted",
                   .prepare = [](TempDrives& d) { ::chmod((d.Src() / "A.TXT").c_str(), 0444); },
                   .copy = false,
                   .source = "S:\\A.TXT",
                   .destination = "",
                   .side = ErrorSide::kNone,
                   .reason = "書き込みが禁止されています"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sumbra::testing

// Copying over real files with the POSIX backend: what the copy carries in its stored forms,
// read-only in either form (the tests run as root, who passes every permission check, so the
// refusals must come from the backend), copies onto the file itself through links, and copies
// that break off. What holds on every backend is in dos_fs_copy_test.cpp.
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>

#include "platform/cause_words.h"
#include "platform/dos/dos_layer.h"
#include "posix_fs_fixture.h"
#include "support/unprivileged.h"

namespace sumbra::testing {
namespace {

namespace fs = std::filesystem;
using platform::kAttrAnyFile;

using PosixFsCopy = PosixFsTest;

// Copies that must hold whether the copy is written into a nameless file or, where the host
// cannot make one, into a named temporary file.
class PosixFsCopyBothWays : public PosixFsTest, public ::testing::WithParamInterface<bool> {
 protected:
  // The fixture's constructor has already built the layer by now. The flag still takes effect
  // because faults_ is shared with the layer's volumes.
  void SetUp() override { faults_->named_temporary_files = GetParam(); }
};

// Each TEST_P of the suite runs twice, once per value, so a failure's name ends in Nameless
// (false) or Named (true).
INSTANTIATE_TEST_SUITE_P(TemporaryFiles, PosixFsCopyBothWays, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Named" : "Nameless"; });

// Two copies of one source: the first makes a new name, the second replaces a file whose host
// spelling differs from the one asked for.
TEST_P(PosixFsCopyBothWays, CarriesContentTimeAndAttributesAndKeepsAnExistingSpelling) {
  TempDrives::Write(drives_.Src() / "a.txt", "new content", 895647724);
  // 0x23 is 0x01 + 0x02 + 0x20. It must be on the source before the first copy, since the copy is
  // expected to carry it.
  SetXattr(drives_.Src() / "a.txt", "0x23");  // read-only, hidden, archive
  TempDrives::Write(drives_.Dst() / "readme.txt", "old", 100000000);

  // The source is stored as a.txt and found without regard to case. The destination does not
  // exist, so it takes the spelling given here, New.Txt.
  ASSERT_TRUE(fs_.CopyFile("S:\\A.TXT", "D:\\New.Txt")) << fs_.Last().text;
  EXPECT_EQ(TempDrives::Read(drives_.Dst() / "New.Txt"), "new content");
  EXPECT_EQ(TempDrives::MTime(drives_.Dst() / "New.Txt"), 895647724);
  EXPECT_EQ(fs_.FileGetAttr("D:\\NEW.TXT"), 0x23);
  // 0222 masks the write bits of owner, group and others; not one of them may be left.
  EXPECT_EQ(Mode(drives_.Dst() / "New.Txt") & 0222, 0u);  // read-only on the host too

  // Attributes travel with the copy, so read-only and hidden come off the source first; otherwise
  // README.TXT would end as 0x23 and not the 0x20 expected below.
  fs_.FileSetAttr("S:\\A.TXT", 0x20);
  ASSERT_TRUE(fs_.CopyFile("S:\\A.TXT", "D:\\README.TXT")) << fs_.Last().text;
  // The list is compared whole, so it also shows that no temporary file stayed behind. Names sort
  // by byte value, capitals before small letters.
  EXPECT_EQ(HostNames(drives_.Dst()), (std::vector<std::string>{"New.Txt", "readme.txt"}));
  EXPECT_EQ(TempDrives::Read(drives_.Dst() / "readme.txt"), "new content");
  EXPECT_EQ(fs_.FileGetAttr("D:\\README.TXT"), 0x20);
}

// How the destination is protected, what the source carries, and what the copy must then do. The
// reason is the tail of the expected error text and is read only when copies is false.
struct RefusalCase {
  const char* name;
  const char* destination_attr;  // stored value, or "" for none
  mode_t destination_mode;
  const char* source_attr;
  bool copies;
  const char* reason;
};

class PosixFsCopyRefusal : public PosixFsTest, public ::testing::WithParamInterface<RefusalCase> {};

// Both files are called F.TXT, and the content tells them apart: "destination" must still be there
// after a refusal, "source" after a copy.
TEST_P(PosixFsCopyRefusal, LeavesAProtectedDestinationAsItWas) {
  const RefusalCase& c = GetParam();
  TempDrives::Write(drives_.Src() / "F.TXT", "source");
  // An empty string means that no attribute is stored at all, which is not the same as storing an
  // empty value.
  if (*c.source_attr) SetXattr(drives_.Src() / "F.TXT", c.source_attr);
  TempDrives::Write(drives_.Dst() / "F.TXT", "destination", 1000000000);
  // The attribute is stored before the chmod below takes the write bits away, so the mode under
  // test is the last thing set on the file.
  if (*c.destination_attr) SetXattr(drives_.Dst() / "F.TXT", c.destination_attr);
  ::chmod((drives_.Dst() / "F.TXT").c_str(), c.destination_mode);

  EXPECT_EQ(fs_.CopyFile("S:\\F.TXT", "D:\\F.TXT"), c.copies) << fs_.Last().text;
  if (c.copies) {
    EXPECT_EQ(TempDrives::Read(drives_.Dst() / "F.TXT"), "source");
  } else {
    EXPECT_EQ(TempDrives::Read(drives_.Dst() / "F.TXT"), "destination");
    // The time was set to a fixed value in the past, so even a rewrite with the same bytes would
    // show here.
    EXPECT_EQ(TempDrives::MTime(drives_.Dst() / "F.TXT"), 1000000000);
    EXPECT_EQ(fs_.Last().code, EACCES);
    EXPECT_EQ(fs_.Last().text, std::string("cannot copy S:\\F.TXT to D:\\F.TXT: ") + c.reason);
  }
  // Holds for both outcomes: one file under its old name and no temporary beside it.
  EXPECT_EQ(HostNames(drives_.Dst()), std::vector<std::string>{"F.TXT"});
}

// The first case is read-only by mode alone, with nothing stored. The second is read-only by the
// stored value alone, 0x21 being 0x20 + 0x01, while mode 0644 still allows writing. The third
// shows that a read-only source earns no exception.
INSTANTIATE_TEST_SUITE_P(Destinations, PosixFsCopyRefusal,
                         ::testing::Values(RefusalCase{.name = "ReadOnlyByMode",
                                                       .destination_attr = "",
                                                       .destination_mode = 0444,
                                                       .source_attr = "",
                                                       .copies = false,
                                                       .reason = "read-only destination"},
                                           RefusalCase{.name = "ReadOnlyStored",
                                                       .destination_attr = "0x21",
                                                       .destination_mode = 0644,
                                                       .source_attr = "",
                                                       .copies = false,
                                                       .reason = "read-only destination"},
                                           RefusalCase{.name = "ReadOnlyEvenForAReadOnlySource",
                                                       .destination_attr = "",
                                                       .destination_mode = 0444,
                                                       .source_attr = "0x21",
                                                       .copies = false,
                                                       .reason = "read-only destination"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The content is written when the copy is staged: a source written between the staging and
// the publish is no longer what was copied, and the destination never gets it.
TEST_F(PosixFsCopy, AStagedCopyWhoseSourceChangedSinceIsNotPublished) {
  // Staging and publishing are called separately here, which leaves a gap in which the test can
  // change the source.
  TempDrives::Write(drives_.Src() / "B.TXT", "first");
  TempDrives::Write(drives_.Dst() / "B.TXT", "old", 1000000000);
  auto staged = fs_.StageCopy("S:\\B.TXT", "D:\\B.TXT");
  ASSERT_TRUE(staged) << fs_.Last().text;
  // Both size and time change, from 5 bytes to 14 and to a fixed new time, so the change does not
  // hide behind an equal length or an equal stamp.
  TempDrives::Write(drives_.Src() / "B.TXT", "second, longer", 1200000000);
  // The staged copy is moved in, so the call takes it over whether or not it publishes; it is not
  // used again.
  EXPECT_FALSE(fs_.PublishCopy(std::move(staged)));
  EXPECT_EQ(fs_.Last().code, ESTALE);
  EXPECT_EQ(fs_.Last().Reason(), sjis::Cp932(platform::cause::kChangedWhileCopied));
  // The destination is in order, so the error must point at the source as the side that failed.
  EXPECT_EQ(fs_.Last().side, platform::ErrorSide::kSource);
  EXPECT_EQ(TempDrives::Read(drives_.Dst() / "B.TXT"), "old");
  EXPECT_EQ(HostNames(drives_.Dst()), std::vector<std::string>{"B.TXT"});
}

// Opening the destination for writing would empty the source if the two are one file, so sameness
// has to be noticed before anything is written.
TEST_F(PosixFsCopy, RefusesToCopyAFileOntoItselfThroughAnyName) {
  TempDrives::Write(drives_.Src() / "SAME.TXT", "keep me");
  fs::create_symlink(drives_.Src() / "SAME.TXT", drives_.Dst() / "LINK.TXT");
  ::link((drives_.Src() / "SAME.TXT").c_str(), (drives_.Dst() / "HARD.TXT").c_str());

  // In turn: the same spelling, another case, another drive whose folder contains S:'s folder, a
  // symbolic link, and a hard link. Comparing path strings would catch only the first two.
  for (const char* alias :
       {"S:\\SAME.TXT", "S:\\same.txt", "T:\\SRC\\SAME.TXT", "D:\\LINK.TXT", "D:\\HARD.TXT"}) {
    EXPECT_FALSE(fs_.CopyFile("S:\\SAME.TXT", alias)) << alias;
    EXPECT_NE(fs_.Last().text.find("the same file"), std::string::npos) << fs_.Last().text;
    EXPECT_EQ(TempDrives::Read(drives_.Src() / "SAME.TXT"), "keep me") << alias;
  }
  EXPECT_EQ(HostNames(drives_.Src()), std::vector<std::string>{"SAME.TXT"});
  EXPECT_EQ(HostNames(drives_.Dst()), (std::vector<std::string>{"HARD.TXT", "LINK.TXT"}));
  // The link must still be a link; a copy renamed over it would have left a regular file there.
  EXPECT_TRUE(fs::is_symlink(drives_.Dst() / "LINK.TXT"));
}

TEST_P(PosixFsCopyBothWays, ABrokenOffCopyLeavesTheOldDestinationByteForByte) {
  std::string content(3 << 20, '\0');
  // The bytes run 1, 8, 15 and so on, repeating only every 256, so a block that is lost, doubled
  // or shifted by less than that shows up in the comparison.
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 + 1);
  TempDrives::Write(drives_.Src() / "BIG.BIN", content);
  const std::string old = "the old destination, which must survive";
  TempDrives::Write(drives_.Dst() / "BIG.BIN", old, 1000000000);
  SetXattr(drives_.Dst() / "BIG.BIN", "0x20");

  // The limit is 1 MiB of a 3 MiB file, so the failure comes in the middle of the content, not at
  // the start.
  faults_->fail_writes_after = 1 << 20;
  EXPECT_FALSE(fs_.CopyFile("S:\\BIG.BIN", "D:\\BIG.BIN"));
  EXPECT_EQ(fs_.Last().code, ENOSPC);
  EXPECT_EQ(TempDrives::Read(drives_.Dst() / "BIG.BIN"), old);
  EXPECT_EQ(TempDrives::MTime(drives_.Dst() / "BIG.BIN"), 1000000000);
  EXPECT_EQ(HostNames(drives_.Dst()), std::vector<std::string>{"BIG.BIN"});
  // A new destination that breaks off leaves nothing at all.
  EXPECT_FALSE(fs_.CopyFile("S:\\BIG.BIN", "D:\\NEW.BIN"));
  EXPECT_EQ(HostNames(drives_.Dst()), std::vector<std::string>{"BIG.BIN"});

  // Lifts the limit. The same copy must now succeed, which shows that the broken attempts left
  // nothing that stands in its way.
  faults_->fail_writes_after = -1;
  ASSERT_TRUE(fs_.CopyFile("S:\\BIG.BIN", "D:\\BIG.BIN")) << fs_.Last().text;
  EXPECT_EQ(TempDrives::Read(drives_.Dst() / "BIG.BIN"), content);
}

// Where the host cannot copy the content itself (between two kinds of volume, say), the copy
// reads and writes it, with the same progress and the same end on a full disk.
TEST_P(PosixFsCopyBothWays, ReadsAndWritesWhereTheHostCannotCopy) {
  std::string content(3 << 20, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 13 + 5);
  TempDrives::Write(drives_.Src() / "BIG.BIN", content, 1000000000);
  TempDrives::Write(drives_.Dst() / "BIG.BIN", "old", 900000000);
  // Set before the first copy, so both copies in this test go through the reading and writing
  // path.
  faults_->no_kernel_copy = true;

  std::uint64_t last = 0;
  int calls = 0;
  // The callback always returns true, so the copy runs to its end while the count and the last
  // figure are kept for the checks below.
  ASSERT_TRUE(fs_.CopyFile("S:\\BIG.BIN", "D:\\NEW.BIN", [&](std::uint64_t copied, std::uint64_t) {
    ++calls;
    last = copied;
    return true;
  })) << fs_.Last().text;
  EXPECT_EQ(TempDrives::Read(drives_.Dst() / "NEW.BIN"), content);
  EXPECT_EQ(TempDrives::MTime(drives_.Dst() / "NEW.BIN"), 1000000000);
  // More than one report shows that progress comes during the copy. The last one must equal the
  // whole size, 3 << 20 = 3145728 bytes.
  EXPECT_GT(calls, 1);
  EXPECT_EQ(last, content.size());

  faults_->fail_writes_after = 1 << 20;
  EXPECT_FALSE(fs_.CopyFile("S:\\BIG.BIN", "D:\\BIG.BIN"));
  EXPECT_EQ(fs_.Last().code, ENOSPC);
  EXPECT_EQ(fs_.Last().side, platform::ErrorSide::kDestination);
  EXPECT_EQ(TempDrives::Read(drives_.Dst() / "BIG.BIN"), "old");
  // NEW.BIN is the first copy, made before the limit was set; the failed second copy adds nothing
  // to the list.
  EXPECT_EQ(HostNames(drives_.Dst()), (std::vector<std::string>{"BIG.BIN", "NEW.BIN"}));
}

// Runs the durable copy with flushes failing, then working, each time onto an existing file and
// onto a new name.
TEST_P(PosixFsCopyBothWays, ADurableCopyLandsOnlyOnceItsFlushSucceeded) {
  TempDrives::Write(drives_.Src() / "A.TXT", "new content", 895647724);
  const std::string old = "the old destination, which must survive";
  TempDrives::Write(drives_.Dst() / "A.TXT", old, 1000000000);
  const auto durable = platform::CopyDurability::kDurable;

  faults_->fail_flushes = true;
  // The content could be written, but a flush that fails must stop the copy before the destination
  // changes. The empty braces pass no progress callback.
  EXPECT_FALSE(fs_.CopyFile("S:\\A.TXT", "D:\\A.TXT", {}, durable));
  EXPECT_EQ(fs_.Last().code, EIO);
  EXPECT_EQ(TempDrives::Read(drives_.Dst() / "A.TXT"), old);
  EXPECT_EQ(TempDrives::MTime(drives_.Dst() / "A.TXT"), 1000000000);
  EXPECT_FALSE(fs_.CopyFile("S:\\A.TXT", "D:\\NEW.TXT", {}, durable));
  EXPECT_EQ(HostNames(drives_.Dst()), std::vector<std::string>{"A.TXT"});
  // An ordinary copy asks for no flush.
  ASSERT_TRUE(fs_.CopyFile("S:\\A.TXT", "D:\\PLAIN.TXT")) << fs_.Last().text;

  faults_->fail_flushes = false;
  ASSERT_TRUE(fs_.CopyFile("S:\\A.TXT", "D:\\A.TXT", {}, durable)) << fs_.Last().text;
  ASSERT_TRUE(fs_.CopyFile("S:\\A.TXT", "D:\\NEW.TXT", {}, durable)) << fs_.Last().text;
  for (const char* name : {"A.TXT", "NEW.TXT"}) {
    EXPECT_EQ(TempDrives::Read(drives_.Dst() / name), "new content") << name;
    EXPECT_EQ(TempDrives::MTime(drives_.Dst() / name), 895647724) << name;
  }
  // PLAIN.TXT was made while flushes still failed, and it belongs in the list because a copy
  // without kDurable does not depend on them.
  EXPECT_EQ(HostNames(drives_.Dst()), (std::vector<std::string>{"A.TXT", "NEW.TXT", "PLAIN.TXT"}));
}

// SIGKILL cannot be caught, so the copying process gets no chance to tidy up. Nothing may be left
// that needs tidying, which a temporary file with a name would be.
TEST_F(PosixFsCopy, ACopyKilledHalfwayLeavesTheOldDestinationAndNoPartialFile) {
  // 24 MiB, large enough for a progress report to come before the copy is done.
  TempDrives::Write(drives_.Src() / "BIG.BIN", std::string(24 << 20, 'n'));
  TempDrives::Write(drives_.Dst() / "BIG.BIN", "old", 1000000000);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child shares the folder on disk but not the memory. It must not return into the test
  // framework, so it leaves through _exit if the kill never comes.
  if (child == 0) {
    // Killed by the first progress report, with part of the file written.
    fs_.CopyFile("S:\\BIG.BIN", "D:\\BIG.BIN",
                 [](std::uint64_t, std::uint64_t) { return ::raise(SIGKILL) == 0; });
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Death by a signal proves that the callback ran. A copy that finished without a report would
  // end in _exit(0) and make the checks below meaningless.
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(TempDrives::Read(drives_.Dst() / "BIG.BIN"), "old");
  EXPECT_EQ(HostNames(drives_.Dst()), std::vector<std::string>{"BIG.BIN"});
}

// The destination is missing when the copy starts and exists when the copy wants its name.
// Publishing must fail then, not replace what it finds.
TEST_P(PosixFsCopyBothWays, NeverOverwritesAFileThatAppearsWhileANewOneIsCopied) {
  TempDrives::Write(drives_.Src() / "BIG.BIN", std::string(10 << 20, 'n'));
  const fs::path late = drives_.Dst() / "BIG.BIN";
  bool written = false;
  EXPECT_FALSE(fs_.CopyFile("S:\\BIG.BIN", "D:\\BIG.BIN", [&](std::uint64_t, std::uint64_t) {
    // Written on the first report only, so later reports do not touch the file again.
    if (!written) TempDrives::Write(late, "another program's file");
    written = true;
    return true;
  }));
  EXPECT_EQ(fs_.Last().code, EEXIST);
  EXPECT_EQ(TempDrives::Read(late), "another program's file");
  EXPECT_EQ(HostNames(drives_.Dst()), std::vector<std::string>{"BIG.BIN"});
}

// Root gives a nameless copy its name through the descriptor itself; an ordinary user may not,
// and must still get every copy, new or replacing, named and nothing left behind.
TEST_F(PosixFsCopy, AnOrdinaryUsersCopiesGetTheirNamesToo) {
  // A folder pair of its own, used through a plain DosLayer with no injected faults, so the naming
  // meets the real host rules.
  TempDrives drives;
  TempDrives::Write(drives.Src() / "A.TXT", "first");
  TempDrives::Write(drives.Src() / "B.TXT", "second");
  TempDrives::Write(drives.Dst() / "B.TXT", "old");
  UnprivilegedRun run = RunUnprivileged(drives.Root(), [&]() -> std::string {
    platform::DosLayer fs(drives.Drives());
    std::string failures;
    // A.TXT is new, B.TXT replaces a file, and the second A.TXT replaces the one that the first
    // round made.
    for (const char* name : {"A.TXT", "B.TXT", "A.TXT"}) {
      platform::DosError failure;
      // This layer is not wrapped in an ErrorKeepingFs, so the error is fetched through the last
      // argument.
      if (!fs.CopyFile(std::string("S:\\") + name, std::string("D:\\") + name, {},
                       platform::CopyDurability::kCached, nullptr, nullptr, &failure)) {
        failures += std::string(name) + ": " + failure.text + "; ";
      }
    }
    return failures;
  });
  // Checked first: a skipped run has copied nothing, and the file checks below would fail for the
  // wrong reason.
  if (run.skipped) GTEST_SKIP() << "no ordinary user to run as";
  EXPECT_EQ(run.failures, "");
  EXPECT_EQ(TempDrives::Read(drives.Dst() / "A.TXT"), "first");
  EXPECT_EQ(TempDrives::Read(drives.Dst() / "B.TXT"), "second");
  EXPECT_EQ(HostNames(drives.Dst()), (std::vector<std::string>{"A.TXT", "B.TXT"}));
}

// A small file system of its own that really runs full; mounting needs privileges a build
// machine may not grant, and then the test steps aside.
class SmallFileSystem {
 public:
  // A failed mount is not an error here. It leaves mounted_ false and where_ an ordinary folder,
  // so callers must ask mounted() before relying on the size limit.
  explicit SmallFileSystem(const fs::path& where, const char* type, const char* options)
      : where_(where) {
    fs::create_directories(where_);
    mounted_ = ::mount(type, where_.c_str(), type, 0, options) == 0;
  }
  // MNT_DETACH takes the mount out of the tree at once, even if something still holds a file open
  // on it.
  ~SmallFileSystem() {
    if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

 private:
  fs::path where_;
  bool mounted_ = false;
};

TEST_F(PosixFsCopy, ACopyOntoAFullFileSystemLeavesTheOldDestination) {
  // Declared before the layer that uses it, so it is destroyed after that layer and unmounted
  // before the fixture's folder goes.
  SmallFileSystem small(drives_.Root() / "small", "tmpfs", "size=256k");
  if (!small.mounted()) GTEST_SKIP() << "cannot mount a small file system here";
  // Its own layer without fault injection, so ENOSPC can only come from the file system itself.
  platform::DosLayer fs_backend(
      {{'S', drives_.Src().string()}, {'F', (drives_.Root() / "small").string()}});
  ErrorKeepingFs fs(fs_backend);
  // The new 200 KiB would fit into 256 KiB alone, but not beside the old 100 KiB. The copy
  // therefore fails only because the old file is kept until the new one is complete.
  TempDrives::Write(drives_.Src() / "BIG.BIN", std::string(200 << 10, 'n'));
  TempDrives::Write(drives_.Root() / "small" / "BIG.BIN", std::string(100 << 10, 'o'));

  EXPECT_FALSE(fs.CopyFile("S:\\BIG.BIN", "F:\\BIG.BIN"));
  EXPECT_EQ(fs.Last().code, ENOSPC) << fs.Last().text;
  EXPECT_EQ(TempDrives::Read(drives_.Root() / "small" / "BIG.BIN"), std::string(100 << 10, 'o'));
  EXPECT_EQ(HostNames(drives_.Root() / "small"), std::vector<std::string>{"BIG.BIN"});
}

TEST_F(PosixFsCopy, FailsCleanlyOnAMissingSourceFolderOrAmbiguousDestination) {
  // One folder holds two names that differ only in case, and a subfolder, so each call below meets
  // a different obstacle.
  TempDrives::Write(drives_.Src() / "A.TXT", "a");
  TempDrives::Write(drives_.Dst() / "a.txt", "one");
  TempDrives::Write(drives_.Dst() / "A.Txt", "two");
  fs::create_directory(drives_.Dst() / "DIR");

  // A.TXT is neither a.txt nor A.Txt exactly and matches both without regard to case, so the copy
  // must refuse and not choose one.
  EXPECT_FALSE(fs_.CopyFile("S:\\A.TXT", "D:\\A.TXT"));
  EXPECT_EQ(fs_.Last().code, ENOTUNIQ);
  EXPECT_EQ(TempDrives::Read(drives_.Dst() / "a.txt"), "one");
  EXPECT_EQ(TempDrives::Read(drives_.Dst() / "A.Txt"), "two");

  // The text must name the missing folder, not just the file, and say that it is on the
  // destination side.
  EXPECT_FALSE(fs_.CopyFile("S:\\A.TXT", "D:\\NONE\\A.TXT"));
  EXPECT_EQ(fs_.Last().text,
            "cannot copy S:\\A.TXT to D:\\NONE\\A.TXT: destination folder D:\\NONE not found");
  EXPECT_FALSE(fs_.CopyFile("S:\\B.TXT", "D:\\B.TXT"));
  EXPECT_EQ(fs_.Last().code, ENOENT);
  EXPECT_FALSE(fs_.CopyFile("S:\\A.TXT", "D:\\DIR"));
  EXPECT_EQ(fs_.Last().code, EISDIR);
  // A folder as the source is refused as well; only the refusal is checked, not its code.
  EXPECT_FALSE(fs_.CopyFile("D:\\DIR", "D:\\X"));
  // After all five refusals the folder is as it was set up: no B.TXT, no X and no temporary file.
  EXPECT_EQ(HostNames(drives_.Dst()), (std::vector<std::string>{"A.Txt", "DIR", "a.txt"}));
}

}  // namespace
}  // namespace sumbra::testing

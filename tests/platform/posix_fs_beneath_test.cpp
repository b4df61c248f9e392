// A drive is a boundary: a link another user planted in a folder of the path, a folder swapped
// for a link between two steps, a moved file's folder swapped before its delete, and a source
// that is a link out of the drive reach nothing outside it, for root too. Links that stay
// inside the drive work as before.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>

#include "posix_fs_fixture.h"
#include "support/cp932_text.h"
#include "support/error_keeping_fs.h"
#include "support/unprivileged.h"

namespace sumbra::testing {
namespace {

namespace fs = std::filesystem;
using platform::ErrorSide;

// What a folder holds, with each file's content and mode, so a test can show nothing changed.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> seen;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    struct stat st {};
    ::lstat(entry.path().c_str(), &st);
    std::string what = std::to_string(st.st_mode) + ":" + std::to_string(st.st_ino);
    if (S_ISREG(st.st_mode)) what += ":" + TempDrives::Read(entry.path());
    seen[TempDrives::HostText(fs::relative(entry.path(), folder))] = what;
  }
  return seen;
}

// Hands a planted part to the ordinary user, as one that user made would be, when we are root.
void Plant(const fs::path& path) {
  if (::geteuid() == 0) {
    ASSERT_EQ(::lchown(path.c_str(), kNobody, kNobody), 0) << path;
  }
}

class PosixFsBeneath : public PosixFsTest {
 protected:
  PosixFsBeneath() {
    // Root-only files outside every drive the tests use (S: and D:).
    secret_ = drives_.Root() / "secret";
    fs::create_directory(secret_);
    TempDrives::Write(secret_ / "PASSWD", "root only");
    TempDrives::Write(secret_ / "A.TXT", "never copied");
    fs::create_directory(secret_ / "EMPTY");
    ::chmod((secret_ / "PASSWD").c_str(), 0600);
    TempDrives::Write(drives_.Src() / "PASSWD", "new content");
    TempDrives::Write(drives_.Src() / "A.TXT", "source");
    // A folder of the destination another user owns, holding a real folder and links.
    shared_ = drives_.Dst() / "SHARED";
    fs::create_directory(shared_);
    Plant(shared_);
    ResetInside();
    before_ = Snapshot(secret_);
  }

  // The folder inside the drive that links may lead to, as every operation expects it.
  void ResetInside() {
    fs::remove_all(shared_ / "REAL");
    fs::create_directory(shared_ / "REAL");
    TempDrives::Write(shared_ / "REAL" / "A.TXT", "inside");
    fs::create_directory(shared_ / "REAL" / "EMPTY");
  }

  void PlantLink(const fs::path& target, const fs::path& link) {
    fs::create_symlink(target, link);
    Plant(link);
  }
  void ExpectOutsideUntouched() { EXPECT_EQ(Snapshot(secret_), before_); }
  void ExpectRefusedAsLinkOut() {
    EXPECT_EQ(fs_.Last().code, EXDEV) << fs_.Last().text;
    EXPECT_EQ(fs_.Last().Reason(), ToCp932("ドライブの外を指すリンクです"));
  }

  fs::path secret_;
  fs::path shared_;
  std::map<std::string, std::string> before_;
};

// Every operation that takes a path, each reaching into D:\SHARED\SUB; true when it worked.
struct PathOperation {
  const char* name;
  std::function<bool(platform::DosFs&)> run;
};

const PathOperation kOperations[] = {
    {"Copy",
     [](platform::DosFs& fs) { return fs.CopyFile("S:\\PASSWD", "D:\\SHARED\\SUB\\PASSWD"); }},
    {"Replace",
     [](platform::DosFs& fs) { return fs.CopyFile("S:\\A.TXT", "D:\\SHARED\\SUB\\A.TXT"); }},
    {"Delete", [](platform::DosFs& fs) { return fs.DeleteFile("D:\\SHARED\\SUB\\A.TXT"); }},
    {"CreateDir", [](platform::DosFs& fs) { return fs.CreateDir("D:\\SHARED\\SUB\\NEW"); }},
    {"RemoveDir", [](platform::DosFs& fs) { return fs.RemoveDir("D:\\SHARED\\SUB\\EMPTY"); }},
    {"SetAttr", [](platform::DosFs& fs) { return fs.FileSetAttr("D:\\SHARED\\SUB\\A.TXT", 0x07); }},
    {"GetAttr", [](platform::DosFs& fs) { return fs.FileGetAttr("D:\\SHARED\\SUB\\A.TXT") >= 0; }},
    {"Create",
     [](platform::DosFs& fs) {
       int fd = fs.FileCreate("D:\\SHARED\\SUB\\A.TXT");
       fs.FileClose(fd);
       return fd >= 0;
     }},
    {"FileDate",
     [](platform::DosFs& fs) {
       int fd = fs.FileOpenWrite("D:\\SHARED\\SUB\\A.TXT");
       bool set = fd >= 0 && fs.FileSetDate(fd, 0x21010000);
       fs.FileClose(fd);
       return set;
     }},
    {"Search",
     [](platform::DosFs& fs) {
       platform::SearchRec rec;
       int rc = fs.FindFirst("D:\\SHARED\\SUB\\*.*", platform::kAttrAnyFile, rec);
       fs.FindClose(rec);
       return rc == 0;
     }},
    {"Folders",
     [](platform::DosFs& fs) {
       std::vector<platform::FolderEntry> folders;
       return fs.FindFolders("D:\\SHARED\\SUB\\", folders) == 0;
     }},
    {"Flush", [](platform::DosFs& fs) { return fs.FlushCopies("D:\\SHARED\\SUB\\"); }},
    {"ChangeTo", [](platform::DosFs& fs) { return fs.SetCurrentDir("D:\\SHARED\\SUB"); }},
};

class PosixFsPlantedLink : public PosixFsBeneath,
                           public ::testing::WithParamInterface<PathOperation> {};

TEST_P(PosixFsPlantedLink, InAFolderOfThePathReachesNothingOutside) {
  for (const char* target : {"absolute", "climbing"}) {
    SCOPED_TRACE(target);
    fs::remove(shared_ / "SUB");
    PlantLink(std::string(target) == "absolute" ? secret_ : fs::path("../../secret"),
              shared_ / "SUB");
    EXPECT_FALSE(GetParam().run(fs_));
    ExpectRefusedAsLinkOut();
    ExpectOutsideUntouched();
  }
}

TEST_P(PosixFsPlantedLink, InsideTheDriveIsFollowed) {
  for (const fs::path& target : {fs::path("REAL"), shared_ / "REAL"}) {
    SCOPED_TRACE(target);
    ResetInside();
    fs::remove(shared_ / "SUB");
    PlantLink(target, shared_ / "SUB");
    EXPECT_TRUE(GetParam().run(fs_)) << fs_.Last().text;
    ExpectOutsideUntouched();
  }
}

INSTANTIATE_TEST_SUITE_P(Operations, PosixFsPlantedLink, ::testing::ValuesIn(kOperations),
                         [](const auto& info) { return std::string(info.param.name); });

// Between any two steps of an operation, the other user renames the real folder away and puts
// a link out of the drive in its place: whatever step that falls before, the operation acts on
// the folder it looked up, or refuses, and never reaches through the link.
class PosixFsSwappedFolder : public PosixFsBeneath,
                             public ::testing::WithParamInterface<PathOperation> {};

TEST_P(PosixFsSwappedFolder, AtAnyStepReachesNothingOutside) {
  const fs::path sub = shared_ / "SUB";
  int points = 0;
  for (int swap_at = 1;; ++swap_at) {
    SCOPED_TRACE(swap_at);
    // The folder as the operation expects it, afresh each round.
    fs::remove_all(shared_ / "OLD");
    fs::remove_all(sub);
    fs::create_directory(sub);
    Plant(sub);
    TempDrives::Write(sub / "A.TXT", "in the folder");
    fs::create_directory(sub / "EMPTY");
    int seen = 0;
    bool swapped = false;
    faults_->between_steps = [&](std::string_view) {
      if (++seen != swap_at) return;
      fs::rename(sub, shared_ / "OLD");
      PlantLink(secret_, sub);
      swapped = true;
    };
    GetParam().run(fs_);
    faults_->between_steps = {};
    ExpectOutsideUntouched();
    if (!swapped) break;
    points = swap_at;
  }
  EXPECT_GT(points, 0) << "the operation passed no point between its steps";
}

INSTANTIATE_TEST_SUITE_P(Operations, PosixFsSwappedFolder, ::testing::ValuesIn(kOperations),
                         [](const auto& info) { return std::string(info.param.name); });

// Between two files of one pass the folders they come from and land in stay open. Another
// user then moves such a folder, or the one above it, out of the drive, or swaps it for a link
// to where it went, or for a new folder: the next file acts on what its path names beneath the
// drive now, never on the folder that was open.
enum class HeldChange { kMovedOut, kLinkedOut, kMadeAnew };
struct HeldFolderChange {
  const char* name;
  bool source;  // the folder the files come from, else the one they land in
  bool above;   // the folder above it changes, else the folder itself
  HeldChange change;
};

class PosixFsHeldFolder : public PosixFsBeneath,
                          public ::testing::WithParamInterface<HeldFolderChange> {};

TEST_P(PosixFsHeldFolder, ChangedBetweenTwoFilesIsNeverActedOn) {
  const HeldFolderChange& c = GetParam();
  const fs::path side = c.source ? drives_.Src() : drives_.Dst();
  const fs::path folder = side / "UP" / "DIR";
  fs::create_directories(folder);
  Plant(side / "UP");
  Plant(folder);
  if (c.source) {
    TempDrives::Write(folder / "ONE.TXT", "first");
    TempDrives::Write(folder / "TWO.TXT", "held");
  }
  const fs::path outside = drives_.Root() / "elsewhere";
  fs::create_directory(outside);
  auto copy = [&](const char* name) {
    const std::string file(name);
    return c.source ? fs_.CopyFile("S:\\UP\\DIR\\" + file, "D:\\" + file)
                    : fs_.CopyFile("S:\\A.TXT", "D:\\UP\\DIR\\" + file);
  };
  ASSERT_TRUE(copy("ONE.TXT")) << fs_.Last().text;

  const fs::path changed = c.above ? side / "UP" : folder;
  const fs::path gone_to = c.change == HeldChange::kMadeAnew ? side / "OLD" : outside / "MOVED";
  fs::rename(changed, gone_to);
  if (c.change == HeldChange::kLinkedOut) PlantLink(gone_to, changed);
  if (c.change == HeldChange::kMadeAnew) {
    fs::create_directories(folder);
    if (c.source) TempDrives::Write(folder / "TWO.TXT", "made anew");
  }
  const fs::path held_now = c.above ? gone_to / "DIR" : gone_to;
  const bool copied = copy("TWO.TXT");

  if (c.change == HeldChange::kMadeAnew) {
    ASSERT_TRUE(copied) << fs_.Last().text;
    if (c.source) {
      EXPECT_EQ(TempDrives::Read(drives_.Dst() / "TWO.TXT"), "made anew");
    } else {
      EXPECT_EQ(TempDrives::Read(folder / "TWO.TXT"), "source");
      EXPECT_FALSE(fs::exists(held_now / "TWO.TXT"));
    }
    return;
  }
  EXPECT_FALSE(copied);
  if (c.change == HeldChange::kLinkedOut) ExpectRefusedAsLinkOut();
  if (c.source) {
    EXPECT_FALSE(fs::exists(drives_.Dst() / "TWO.TXT"));
  } else {
    EXPECT_FALSE(fs::exists(held_now / "TWO.TXT"));
  }
  ExpectOutsideUntouched();
}

INSTANTIATE_TEST_SUITE_P(
    Changes, PosixFsHeldFolder,
    ::testing::Values(
        HeldFolderChange{"DestinationMovedOut", false, false, HeldChange::kMovedOut},
        HeldFolderChange{"DestinationLinkedOut", false, false, HeldChange::kLinkedOut},
        HeldFolderChange{"DestinationMadeAnew", false, false, HeldChange::kMadeAnew},
        HeldFolderChange{"FolderAboveDestinationMovedOut", false, true, HeldChange::kMovedOut},
        HeldFolderChange{"FolderAboveDestinationLinkedOut", false, true, HeldChange::kLinkedOut},
        HeldFolderChange{"FolderAboveDestinationMadeAnew", false, true, HeldChange::kMadeAnew},
        HeldFolderChange{"SourceMovedOut", true, false, HeldChange::kMovedOut},
        HeldFolderChange{"SourceLinkedOut", true, false, HeldChange::kLinkedOut},
        HeldFolderChange{"SourceMadeAnew", true, false, HeldChange::kMadeAnew},
        HeldFolderChange{"FolderAboveSourceMovedOut", true, true, HeldChange::kMovedOut},
        HeldFolderChange{"FolderAboveSourceLinkedOut", true, true, HeldChange::kLinkedOut},
        HeldFolderChange{"FolderAboveSourceMadeAnew", true, true, HeldChange::kMadeAnew}),
    [](const auto& info) { return std::string(info.param.name); });

// A move deletes its source once the copy is whole. When the source's folder is swapped
// between the delete's check of the file and its removal, the removal still acts on the
// folder that was checked: the file of the same name in the folder swapped in, never copied,
// stays.
TEST_F(PosixFsBeneath, AMovesDeleteActsOnTheFolderItChecked) {
  const fs::path folder = drives_.Src() / "DIR";
  fs::create_directory(folder);
  Plant(folder);
  TempDrives::Write(folder / "A.TXT", "moved");
  fs::create_directory(drives_.Src() / "OTHER");
  TempDrives::Write(drives_.Src() / "OTHER" / "A.TXT", "never copied");
  platform::FileStamp stamp;
  ASSERT_TRUE(
      fs_.CopyFile("S:\\DIR\\A.TXT", "D:\\A.TXT", {}, platform::CopyDurability::kDurable, &stamp));
  for (const fs::path& swapped_in : {drives_.Src() / "OTHER", secret_}) {
    SCOPED_TRACE(swapped_in);
    faults_->between_steps = [&](std::string_view point) {
      if (point != "delete") return;
      fs::rename(folder, drives_.Src() / "MOVED");
      PlantLink(swapped_in, folder);
    };
    EXPECT_TRUE(fs_.DeleteFile("S:\\DIR\\A.TXT", &stamp)) << fs_.Last().text;
    faults_->between_steps = {};
    EXPECT_FALSE(fs::exists(drives_.Src() / "MOVED" / "A.TXT"));
    EXPECT_EQ(TempDrives::Read(drives_.Src() / "OTHER" / "A.TXT"), "never copied");
    ExpectOutsideUntouched();
    // The next round moves a fresh copy of the file from the folder's old place.
    fs::remove(folder);
    fs::rename(drives_.Src() / "MOVED", folder);
    TempDrives::Write(folder / "A.TXT", "moved");
    ASSERT_TRUE(fs_.CopyFile("S:\\DIR\\A.TXT", "D:\\A.TXT", {}, platform::CopyDurability::kDurable,
                             &stamp));
  }
}

// The swap before the delete's look-up: the path then leads through the link, to a file that
// is not the one copied, or out of the drive; either way the delete is refused.
TEST_F(PosixFsBeneath, AMovesDeleteThroughASwappedFolderIsRefused) {
  const fs::path folder = drives_.Src() / "DIR";
  fs::create_directory(folder);
  TempDrives::Write(folder / "A.TXT", "moved");
  fs::create_directory(drives_.Src() / "OTHER");
  TempDrives::Write(drives_.Src() / "OTHER" / "A.TXT", "never copied");
  platform::FileStamp stamp;
  ASSERT_TRUE(
      fs_.CopyFile("S:\\DIR\\A.TXT", "D:\\A.TXT", {}, platform::CopyDurability::kDurable, &stamp));
  fs::rename(folder, drives_.Src() / "MOVED");
  for (const fs::path& swapped_in : {drives_.Src() / "OTHER", secret_}) {
    SCOPED_TRACE(swapped_in);
    fs::remove(folder);
    PlantLink(swapped_in, folder);
    EXPECT_FALSE(fs_.DeleteFile("S:\\DIR\\A.TXT", &stamp));
    EXPECT_EQ(TempDrives::Read(drives_.Src() / "OTHER" / "A.TXT"), "never copied");
    ExpectOutsideUntouched();
  }
}

TEST_F(PosixFsBeneath, ASourceLinkOutOfTheDriveIsNotCopiedNorListed) {
  fs::remove(drives_.Src() / "PASSWD");
  PlantLink(secret_ / "PASSWD", drives_.Src() / "PASSWD");
  PlantLink("../secret/A.TXT", drives_.Src() / "CLIMB.TXT");
  PlantLink("A.TXT", drives_.Src() / "NEAR.TXT");

  EXPECT_FALSE(fs_.CopyFile("S:\\PASSWD", "D:\\PASSWD"));
  ExpectRefusedAsLinkOut();
  EXPECT_EQ(fs_.Last().side, ErrorSide::kSource);
  EXPECT_FALSE(fs::exists(drives_.Dst() / "PASSWD"));
  // A link that stays in the drive is copied as the file it names.
  ASSERT_TRUE(fs_.CopyFile("S:\\NEAR.TXT", "D:\\NEAR.TXT")) << fs_.Last().text;
  EXPECT_EQ(TempDrives::Read(drives_.Dst() / "NEAR.TXT"), "source");

  EXPECT_EQ(Search("S:\\*.*", platform::kAttrAnyFile),
            (std::vector<std::string>{"A.TXT", "NEAR.TXT"}));
  std::vector<std::string> expected;
  for (const char* name : {"CLIMB.TXT", "PASSWD"}) {
    expected.push_back(ToCp932("一覧に出しません: ") + TempDrives::HostText(drives_.Src() / name) +
                       ToCp932(" はドライブの外を指すリンクです"));
  }
  std::sort(notices_.begin(), notices_.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(notices_, expected);
}

// A link's ".." is taken where the link is on disk, also past a link to the drive's root: a
// link there climbing one level leads out of the drive, never into a folder of the same name
// inside it.
TEST_F(PosixFsBeneath, ALinkPastALinkToTheRootClimbsFromWhereItIs) {
  PlantLink(drives_.Dst(), drives_.Dst() / "TOP");
  PlantLink("../secret", drives_.Dst() / "UP");
  fs::create_directory(drives_.Dst() / "secret");
  EXPECT_FALSE(fs_.CopyFile("S:\\A.TXT", "D:\\TOP\\UP\\A.TXT"));
  ExpectRefusedAsLinkOut();
  EXPECT_TRUE(fs::is_empty(drives_.Dst() / "secret"));
  ExpectOutsideUntouched();
}

// A drive the settings let follow links out works as every drive did before.
TEST_F(PosixFsBeneath, ADriveThatAllowsLinksOutFollowsThem) {
  platform::DosLayer open_fs_backend(drives_.Drives(), {'D'});
  ErrorKeepingFs open_fs(open_fs_backend);
  PlantLink(secret_, shared_ / "SUB");
  EXPECT_TRUE(open_fs.CopyFile("S:\\A.TXT", "D:\\SHARED\\SUB\\COPY.TXT")) << open_fs.Last().text;
  EXPECT_EQ(TempDrives::Read(secret_ / "COPY.TXT"), "source");
  EXPECT_GE(open_fs.FileGetAttr("D:\\SHARED\\SUB\\A.TXT"), 0) << open_fs.Last().text;
  // The other drives still refuse theirs.
  PlantLink(secret_ / "PASSWD", drives_.Src() / "OUT.TXT");
  EXPECT_FALSE(open_fs.CopyFile("S:\\OUT.TXT", "D:\\OUT.TXT"));
  EXPECT_EQ(open_fs.Last().code, EXDEV);
}

// A drive mapped through a link before its folder is made learns the folder's real name once
// it is there: the links inside it that name it by that name stay inside, and its DOS paths
// are told from either name.
TEST_F(PosixFsBeneath, ADriveMadeAfterItWasMappedKnowsItsRealName) {
  const fs::path real = drives_.Root() / "real";
  fs::create_directory(real);
  fs::create_directory_symlink(real, drives_.Root() / "via");
  platform::DriveMap map = drives_.Drives();
  map.erase('T');  // the drive over them all would name every host path first
  map['L'] = TempDrives::HostText(drives_.Root() / "via" / "LATER");
  platform::DosLayer later_backend(map, {});
  ErrorKeepingFs later(later_backend);
  EXPECT_FALSE(later.CopyFile("S:\\A.TXT", "L:\\A.TXT"));

  fs::create_directories(real / "LATER" / "TARGET");
  PlantLink(real / "LATER" / "TARGET", real / "LATER" / "SUB");
  EXPECT_TRUE(later.CopyFile("S:\\A.TXT", "L:\\SUB\\A.TXT")) << later.Last().text;
  EXPECT_EQ(TempDrives::Read(real / "LATER" / "TARGET" / "A.TXT"), "source");
  EXPECT_EQ(later_backend.DosPathOf(TempDrives::HostText(real / "LATER" / "TARGET")), "L:\\TARGET");
  ExpectOutsideUntouched();
}

}  // namespace
}  // namespace sumbra::testing

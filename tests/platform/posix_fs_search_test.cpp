// Directory search over real folders: order, the attribute mask, names that cannot be handed
// out, case twins, times, sizes and links.
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/dos/dos_layer.h"
#include "platform/packed_time.h"
#include "platform/posix_paths.h"
#include "posix_fs_fixture.h"
#include "support/unprivileged.h"

namespace sumbra::testing {
namespace {

namespace fs = std::filesystem;
using platform::kAttrAnyFile;

// The host name of a CP932 name.
std::string Host(const std::string& cp932) {
  auto utf8 = sjis::ToUtf8(cp932);
  EXPECT_TRUE(utf8) << "no host form";
  return utf8.value_or("");
}

const std::string kHyou = "\x95\x5C";  // 表: its trail byte is a backslash
const std::string kA = "\x83\x41";     // ア
const std::string kDi = "\x83\x61";    // ヂ: its trail byte is 'a'
const std::string kHalfA = "\xB1";     // ｱ, one byte

using PosixFsSearch = PosixFsTest;

struct MaskCase {
  int mask;
  std::vector<std::string> names;
};

class PosixFsMask : public PosixFsTest, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(PosixFsMask, LeavesOutEntriesWithHiddenSystemOrFolderBitsTheMaskLacks) {
  TempDrives::Write(drives_.Src() / "PLAIN.TXT", "p");
  TempDrives::Write(drives_.Src() / "RO.TXT", "r");
  ::chmod((drives_.Src() / "RO.TXT").c_str(), 0444);
  TempDrives::Write(drives_.Src() / "HID.TXT", "h");
  SetXattr(drives_.Src() / "HID.TXT", "0x22");
  TempDrives::Write(drives_.Src() / "SYS.TXT", "s");
  SetXattr(drives_.Src() / "SYS.TXT", "0x24");
  TempDrives::Write(drives_.Src() / "HS.TXT", "hs");
  SetXattr(drives_.Src() / "HS.TXT", "0x26");
  TempDrives::Write(drives_.Src() / ".profile", "dot");
  fs::create_directory(drives_.Src() / "SUB");
  fs::create_directory(drives_.Src() / "HSUB");
  SetXattr(drives_.Src() / "HSUB", "0x2");

  EXPECT_EQ(Search("S:\\*.*", GetParam().mask, /*with_attr=*/true), GetParam().names);
}

INSTANTIATE_TEST_SUITE_P(
    Masks, PosixFsMask,
    ::testing::Values(MaskCase{0, {"PLAIN.TXT:32", "RO.TXT:33"}},
                      MaskCase{platform::kAttrReadOnly | platform::kAttrVolumeId |
                                   platform::kAttrArchive,
                               {"PLAIN.TXT:32", "RO.TXT:33"}},  // R, A and V take nothing away
                      MaskCase{2, {".profile:34", "HID.TXT:34", "PLAIN.TXT:32", "RO.TXT:33"}},
                      MaskCase{4, {"PLAIN.TXT:32", "RO.TXT:33", "SYS.TXT:36"}},
                      MaskCase{6,
                               {".profile:34", "HID.TXT:34", "HS.TXT:38", "PLAIN.TXT:32",
                                "RO.TXT:33", "SYS.TXT:36"}},
                      MaskCase{16, {"PLAIN.TXT:32", "RO.TXT:33", "SUB:16"}},
                      MaskCase{63,
                               {".profile:34", "HID.TXT:34", "HS.TXT:38", "HSUB:18", "PLAIN.TXT:32",
                                "RO.TXT:33", "SUB:16", "SYS.TXT:36"}}));

TEST_F(PosixFsSearch, ReportsNamesItCannotHandOutAndListsTheRest) {
  const char* hidden_names[] = {"a:b",     "a?b.txt", "tab\tname", "star*",  "pipe|",
                                "quote\"", "lt<",     "trail.",    "space ", "back\\slash"};
  for (const char* name : hidden_names) TempDrives::Write(drives_.Src() / name, "x");
  TempDrives::Write(drives_.Src() / "latin1-\xE9", "x");  // not UTF-8
  TempDrives::Write(drives_.Src() /
                        "yen-\xC2\xA5"
                        "100",
                    "x");                                       // ¥ would become '\'
  TempDrives::Write(drives_.Src() / "wave-\xE3\x80\x9C", "x");  // U+301C would come back changed
  TempDrives::Write(drives_.Src() / "GOOD.TXT", "x");

  EXPECT_EQ(Search("S:\\*.*", kAttrAnyFile), std::vector<std::string>{"GOOD.TXT"});
  ASSERT_EQ(notices_.size(), std::size(hidden_names) + 3);
  std::string all;
  for (const auto& notice : notices_) all += notice + "\n";
  const std::string src = drives_.Src().string();
  EXPECT_NE(all.find(src + "/a:b "), std::string::npos) << all;
  EXPECT_NE(all.find(src + "/latin1-\\xE9 "), std::string::npos) << all;
  EXPECT_NE(all.find(src + "/tab\\x09name "), std::string::npos) << all;
  EXPECT_NE(all.find(src + "/back\\x5Cslash "), std::string::npos) << all;
  EXPECT_NE(all.find("Shift-JIS"), std::string::npos) << all;
  // Each notice records the host path it names, byte for byte, and where the text shows it,
  // so no front end has to read a path back out of the words.
  for (const platform::NoticeText& notice : notice_records_) {
    ASSERT_EQ(notice.paths.size(), 1u) << notice.text;
    const platform::NoticePath& path = notice.paths[0];
    EXPECT_EQ(path.host.rfind(src + "/", 0), 0u) << path.host;
    EXPECT_EQ(notice.text.substr(path.offset, path.length), platform::HostPathForText(path.host));
  }
  const auto named = [&](const std::string& host) {
    return std::any_of(notice_records_.begin(), notice_records_.end(),
                       [&](const platform::NoticeText& n) { return n.paths[0].host == host; });
  };
  EXPECT_TRUE(named(src + "/latin1-\xE9"));
  EXPECT_TRUE(named(src + "/tab\tname"));

  // A search for one name cannot be about a name with no CP932 form: it stays quiet.
  notices_.clear();
  EXPECT_EQ(Search("S:\\GOOD.TXT", kAttrAnyFile), std::vector<std::string>{"GOOD.TXT"});
  EXPECT_TRUE(notices_.empty());
}

TEST_F(PosixFsSearch, ListsNamesEqualButForCaseAndReportsThemOnce) {
  TempDrives::Write(drives_.Src() / "readme.txt", "lower");
  TempDrives::Write(drives_.Src() / "README.TXT", "upper");
  TempDrives::Write(drives_.Src() / "ReadMe.Txt", "mixed");
  TempDrives::Write(drives_.Src() / "other", "x");
  EXPECT_EQ(Search("S:\\*.*", kAttrAnyFile),
            (std::vector<std::string>{"other", "README.TXT", "ReadMe.Txt", "readme.txt"}));
  ASSERT_EQ(notices_.size(), 1u);
  EXPECT_NE(notices_[0].find("readme.txt"), std::string::npos);
  EXPECT_NE(notices_[0].find("README.TXT"), std::string::npos);
  EXPECT_NE(notices_[0].find("ReadMe.Txt"), std::string::npos);
  EXPECT_EQ(notice_kinds_, std::vector<platform::NoticeKind>{platform::NoticeKind::kInfo});
  // A search for one name as one of them spells it finds that one alone: a name a search
  // returned reaches its own file again, never a namesake.
  for (const char* spelled : {"readme.txt", "README.TXT", "ReadMe.Txt"}) {
    notices_.clear();
    EXPECT_EQ(Search(std::string("S:\\") + spelled, kAttrAnyFile),
              std::vector<std::string>{spelled});
    EXPECT_TRUE(notices_.empty()) << spelled;
  }
  // Spelled as none of them, it cannot tell which is meant: it fails and names them all.
  notices_.clear();
  platform::SearchRec rec;
  EXPECT_EQ(fs_.FindFirst("S:\\readme.TXT", kAttrAnyFile, rec), ENOTUNIQ);
  EXPECT_FALSE(rec.Handle);
  fs_.FindClose(rec);
  EXPECT_EQ(fs_.Last().code, ENOTUNIQ);
  for (const char* twin : {"/readme.txt", "/README.TXT", "/ReadMe.Txt"}) {
    EXPECT_NE(fs_.Last().text.find(drives_.Src().string() + twin), std::string::npos)
        << fs_.Last().text;
    ASSERT_EQ(notices_.size(), 1u);
    EXPECT_NE(notices_[0].find(drives_.Src().string() + twin), std::string::npos) << notices_[0];
  }
  // One spelling of a name is found whatever the case it is asked in.
  EXPECT_EQ(Search("S:\\OTHER", kAttrAnyFile), std::vector<std::string>{"other"});
}

TEST_F(PosixFsSearch, ReportsWhatALinkPointsToAndLeavesOutALinkToNothing) {
  TempDrives::Write(drives_.Src() / "target.txt", "12345");
  fs::create_directory(drives_.Src() / "folder");
  fs::create_symlink("target.txt", drives_.Src() / "file-link");
  fs::create_directory_symlink("folder", drives_.Src() / "folder-link");
  fs::create_symlink("nowhere", drives_.Src() / "dangling");
  fs::create_symlink("loop", drives_.Src() / "loop");

  EXPECT_EQ(
      Search("S:\\*.*", kAttrAnyFile, /*with_attr=*/true),
      (std::vector<std::string>{"file-link:32", "folder:16", "folder-link:16", "target.txt:32"}));
  EXPECT_EQ(Entry("S:\\FILE-LINK").Size, 5);
  ASSERT_EQ(notices_.size(), 2u);
  EXPECT_NE(notices_[0].find(drives_.Src().string() + "/dangling"), std::string::npos);
  EXPECT_NE(notices_[1].find(drives_.Src().string() + "/loop"), std::string::npos);
  fs::remove(drives_.Src() / "loop");  // the folder's clean-up cannot step over a loop
  // A link to a folder is searched like the folder.
  TempDrives::Write(drives_.Src() / "folder" / "IN.TXT", "x");
  EXPECT_EQ(Search("S:\\FOLDER-LINK\\*.TXT", kAttrAnyFile), std::vector<std::string>{"IN.TXT"});
}

// The folders-only search must give what the full search gives for folders: the same names in
// the same order, twins included, and the same notices about them.
TEST_F(PosixFsSearch, FoldersOnlySearchAgreesWithTheFullSearch) {
  const fs::path top = drives_.Src() / "top";
  for (const char* name : {"plain", "Twin", "TWIN", "a.b", ".dot", "hid", "sys",
                           "wave-\xE3\x80\x9C", "quote\"", "latin1-\xE9"}) {
    fs::create_directories(top / name / "inside");
  }
  fs::create_directories(top / Host("\x95\x5C"
                                    "b"));  // 表b: a trail byte that is a backslash
  SetXattr(top / "hid", "0x2");
  SetXattr(top / "sys", "0x4");
  TempDrives::Write(top / "file.txt", "a file is no folder");
  TempDrives::Write(top / "plain" / "deep.txt", "x");
  fs::create_directory_symlink("plain", top / "folder-link");
  fs::create_directory_symlink("..", top / "up-link");
  fs::create_symlink("file.txt", top / "file-link");
  fs::create_symlink("nowhere", top / "dangling");
  ASSERT_EQ(::mkfifo((top / "fifo").c_str(), 0644), 0);

  std::vector<std::string> full;
  platform::SearchRec rec;
  for (int rc = fs_.FindFirst("S:\\TOP\\*.*", kAttrAnyFile, rec); rc == 0; rc = fs_.FindNext(rec)) {
    if ((rec.Attr & platform::kAttrDirectory) && rec.Name != "." && rec.Name != "..") {
      full.push_back(rec.Name);
    }
  }
  fs_.FindClose(rec);
  // The notices about entries that are or may be folders; an entry the folder itself says is
  // something else (here the fifo) is passed over without a look.
  std::vector<std::string> full_notices;
  for (const auto& notice : notices_) {
    if (notice.find("/fifo ") == std::string::npos) full_notices.push_back(notice);
  }
  ASSERT_EQ(full_notices.size() + 1, notices_.size());
  notices_.clear();

  std::vector<platform::FolderEntry> fast;
  ASSERT_EQ(fs_.FindFolders("S:\\TOP\\", fast), 0);
  std::vector<std::string> names;
  for (const auto& entry : fast) names.push_back(entry.name);
  EXPECT_EQ(names, full);
  EXPECT_EQ(names, (std::vector<std::string>{".dot", "a.b", "folder-link", "hid", "plain", "sys",
                                             "TWIN", "Twin", "up-link",
                                             "\x95\x5C"
                                             "b"}));
  EXPECT_EQ(notices_, full_notices);
  EXPECT_EQ(notices_.size(), 5u);  // three names, a link to nothing, the twins

  // Each entry knows the folder it leads to, links followed.
  for (const auto& entry : fast) {
    struct stat st {};
    ASSERT_EQ(::stat((top / Host(entry.name)).c_str(), &st), 0) << entry.name;
    EXPECT_TRUE(entry.has_identity);
    EXPECT_EQ(entry.device, static_cast<std::uint64_t>(st.st_dev)) << entry.name;
    EXPECT_EQ(entry.inode, static_cast<std::uint64_t>(st.st_ino)) << entry.name;
  }

  // The interface's own form, built on the full search, agrees as well.
  notices_.clear();
  std::vector<std::string> generic;
  std::vector<platform::FolderEntry> generic_entries;
  ASSERT_EQ(fs_.platform::DosFs::FindFolders("S:\\TOP\\", generic_entries), 0);
  for (const auto& entry : generic_entries) generic.push_back(entry.name);
  EXPECT_EQ(generic, full);

  // A folder that cannot be searched has no folders and says why, in both forms; so does a
  // path past the limit.
  std::vector<platform::FolderEntry> none = fast;
  EXPECT_EQ(fs_.FindFolders("S:\\MISSING\\", none), ENOTDIR);
  EXPECT_TRUE(none.empty());
  none = fast;
  EXPECT_EQ(fs_.platform::DosFs::FindFolders("S:\\MISSING\\", none), ENOTDIR);
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(fs_.FindFolders("S:\\" + std::string(258, 'A') + "\\", none), ENAMETOOLONG);
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(fs_.Last().code, ENAMETOOLONG);
}

// A large folder has its entries looked at by several threads: every record must still be the
// one a search for that name alone gives, in order, with the notices in the folder's order.
TEST_F(PosixFsSearch, LargeFolderGivesTheSameRecordsAsOneByOne) {
  const fs::path big = drives_.Src() / "big";
  std::vector<std::string> expected_names;
  for (int i = 0; i < 300; ++i) {
    std::string name = "f" + std::to_string(i) + (i % 3 == 0 ? ".TXT" : ".dat");
    TempDrives::Write(big / name, std::string(static_cast<std::size_t>(i), 'x'),
                      1000000000 + i * 3);
    if (i % 7 == 0) SetXattr(big / name, i % 2 ? "0x2" : "0x21");
    if (i % 11 == 0) ::chmod((big / name).c_str(), 0444);
    expected_names.push_back(name);
  }
  for (int i = 0; i < 5; ++i) {
    fs::create_directory(big / ("dir" + std::to_string(i)));
    fs::create_symlink("nowhere", big / ("dangling" + std::to_string(i)));
    TempDrives::Write(big / ("wave" + std::to_string(i) + "-\xE3\x80\x9C"), "x");
  }
  // The notices come in the folder's own order, whoever looked at each entry.
  std::vector<std::string> noticed_order;
  for (const auto& entry : fs::directory_iterator(big)) {
    std::string name = entry.path().filename().string();
    if (name.rfind("dangling", 0) == 0 || name.rfind("wave", 0) == 0) noticed_order.push_back(name);
  }

  std::vector<platform::SearchRec> all;
  platform::SearchRec rec;
  for (int rc = fs_.FindFirst("S:\\BIG\\*.*", kAttrAnyFile, rec); rc == 0; rc = fs_.FindNext(rec)) {
    all.push_back(rec);
  }
  fs_.FindClose(rec);
  ASSERT_EQ(notices_.size(), noticed_order.size());
  for (std::size_t i = 0; i < notices_.size(); ++i) {
    EXPECT_NE(notices_[i].find("/" + noticed_order[i].substr(0, 5)), std::string::npos)
        << i << ": " << notices_[i];
  }
  ASSERT_EQ(all.size(), 2 + 300 + 5u);
  EXPECT_EQ(all[0].Name, ".");
  EXPECT_EQ(all[1].Name, "..");
  for (std::size_t i = 2; i < all.size(); ++i) {
    if (i > 2) {
      EXPECT_LT(sjis::Compare(sjis::UpperCase(all[i - 1].Name), sjis::UpperCase(all[i].Name)), 0);
    }
    platform::SearchRec one = Entry("S:\\BIG\\" + all[i].Name);
    EXPECT_EQ(one.Name, all[i].Name);
    EXPECT_EQ(one.Time, all[i].Time) << all[i].Name;
    EXPECT_EQ(one.Size, all[i].Size) << all[i].Name;
    EXPECT_EQ(one.Attr, all[i].Attr) << all[i].Name;
  }
  // Spot checks that the one-by-one records themselves are right.
  EXPECT_EQ(Entry("S:\\BIG\\F14.DAT").Attr, 0x21);  // stored, and no write bits
  EXPECT_EQ(Entry("S:\\BIG\\F7.DAT").Attr, 0x2);
  EXPECT_EQ(Entry("S:\\BIG\\F22.DAT").Attr, 0x21);  // no write bits
  EXPECT_EQ(Entry("S:\\BIG\\F299.DAT").Size, 299);
}

// A child process after fork has none of the threads that share out a large search: it must
// do the search itself, not wait for them.
TEST_F(PosixFsSearch, LargeFolderIsSearchedInAChildAfterFork) {
  for (int i = 0; i < 100; ++i) TempDrives::Write(drives_.Src() / ("f" + std::to_string(i)), "x");
  ASSERT_EQ(Search("S:\\*.*", kAttrAnyFile).size(), 100u);  // the threads are running now
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::alarm(20);  // a search that waits for threads it does not have ends the child
    std::size_t found = Search("S:\\*.*", kAttrAnyFile).size();
    ::_exit(found == 100 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child was ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace sumbra::testing

namespace sumbra::testing {
namespace {

TEST_F(PosixFsTest, NoticesSayWhichEntriesAreLeftOut) {
  TempDrives::Write(drives_.Src() / "twin", "x");
  TempDrives::Write(drives_.Src() / "TWIN", "x");
  ASSERT_EQ(::mkfifo((drives_.Src() / "PIPE").c_str(), 0644), 0);
  platform::SearchRec rec;
  for (int rc = fs_.FindFirst("S:\\*.*", platform::kAttrAnyFile, rec); rc == 0;) {
    rc = fs_.FindNext(rec);
  }
  fs_.FindClose(rec);
  ASSERT_EQ(notices_.size(), 2u);
  EXPECT_NE(notices_[0].find("/PIPE"), std::string::npos) << notices_[0];
  EXPECT_EQ(notice_kinds_, (std::vector<platform::NoticeKind>{platform::NoticeKind::kLeftOut,
                                                              platform::NoticeKind::kInfo}));
}

// A folder the search cannot look for is no missing one: ENOTDIR is kept for a folder that is
// surely not there, so that an update into it may say it has nothing to replace. Behind a
// folder that cannot be passed, or not there as spelled in a folder that cannot be listed
// (another spelling may be), the search fails with the reason. A new file can still be put
// into a folder that may be written but not listed.
TEST(PosixFsUnreadable, SearchesTellAFolderThatMayBeThereFromAMissingOne) {
  TempDrives drives;
  TempDrives::Write(drives.Dst() / "SHUT" / "SUB" / "A.TXT", "a");
  TempDrives::Write(drives.Dst() / "NOLIST" / "sub" / "A.TXT", "a");
  TempDrives::Write(drives.Src() / "NEW.TXT", "new");
  fs::create_directories(drives.Dst() / "DROP");
  ASSERT_EQ(::chmod((drives.Dst() / "SHUT").c_str(), 0), 0);
  ASSERT_EQ(::chmod((drives.Dst() / "NOLIST").c_str(), 0311), 0);

  UnprivilegedRun run = RunUnprivileged(drives.Root(), [&]() -> std::string {
    if (::chmod((drives.Dst() / "DROP").c_str(), 0333) != 0) return "no drop folder; ";
    platform::DosLayer fs(drives.Drives());
    std::string failures;
    const std::pair<const char*, int> cases[] = {
        {"D:\\SHUT\\SUB\\*.*", EACCES},    {"D:\\NOLIST\\SUB\\*.*", EACCES},
        {"D:\\NOLIST\\NONE\\*.*", EACCES}, {"D:\\SHUT\\SUB\\DEEP\\*.*", EACCES},
        {"D:\\NONE\\*.*", ENOTDIR},        {"D:\\NONE\\DEEP\\*.*", ENOTDIR},
    };
    for (const auto& [pattern, code] : cases) {
      platform::SearchRec rec;
      const int found = fs.FindFirst(pattern, kAttrAnyFile, rec);
      fs.FindClose(rec);
      if (found != code) {
        failures += std::string(pattern) + ": " + std::to_string(found) + "; ";
      }
    }
    platform::DosError failure;
    if (!fs.CopyFile("S:\\NEW.TXT", "D:\\DROP\\NEW.TXT", {}, platform::CopyDurability::kCached,
                     nullptr, nullptr, &failure)) {
      failures += "no copy into the drop folder: " + failure.text + "; ";
    }
    return failures;
  });
  if (run.skipped) GTEST_SKIP() << "no ordinary user to run as";
  EXPECT_EQ(run.failures, "");
  EXPECT_EQ(TempDrives::Read(drives.Dst() / "DROP" / "NEW.TXT"), "new");
}

}  // namespace
}  // namespace sumbra::testing

// What the operations on one existing entry have in common, and the two ways in that the
// core has for the program's own files: creating a file empty, and telling which folder a
// path is. On real files as root, so every refusal comes from the backend itself.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "posix_fs_fixture.h"

namespace sumbra::testing {
namespace {

namespace fs = std::filesystem;

// One operation that starts by finding an existing entry, and what it says when none is there.
struct OpeningCase {
  const char* name;
  std::function<bool(platform::DosFs&, const std::string&)> run;
  const char* step;             // as the error's text names it, before the path
  const char* step_after = "";  // after the path
  int dangling_error;           // on a link to nothing; 0: the call succeeds
};

void PrintTo(const OpeningCase& c, std::ostream* os) { *os << c.name; }

class PosixFsOpening : public PosixFsTest, public ::testing::WithParamInterface<OpeningCase> {};

TEST_P(PosixFsOpening, FailsOnNothingAndTakesALinkToNothingAsItsRuleSays) {
  const OpeningCase& c = GetParam();
  fs::create_symlink("nowhere", drives_.Src() / "DANGLING");

  EXPECT_FALSE(c.run(fs_, "S:\\NONE.TXT"));
  EXPECT_EQ(fs_.Last().code, ENOENT);
  EXPECT_EQ(fs_.Last().text,
            std::string("cannot ") + c.step + "S:\\NONE.TXT" + c.step_after + ": not found");

  const bool ok = c.run(fs_, "S:\\DANGLING");
  EXPECT_EQ(ok, c.dangling_error == 0) << fs_.Last().text;
  if (!ok) {
    EXPECT_EQ(fs_.Last().code, c.dangling_error);
  }
  // Only a delete or a folder removal may take the link away; nothing makes its target.
  EXPECT_EQ(fs::is_symlink(drives_.Src() / "DANGLING"), c.dangling_error != 0);
  EXPECT_FALSE(fs::exists(drives_.Src() / "nowhere"));
}

INSTANTIATE_TEST_SUITE_P(
    Operations, PosixFsOpening,
    ::testing::Values(
        OpeningCase{
            "FileGetAttr",
            [](platform::DosFs& fs, const std::string& p) { return fs.FileGetAttr(p) >= 0; },
            "read the attributes of ", "", ENOENT},
        OpeningCase{"FileSetAttr",
                    [](platform::DosFs& fs, const std::string& p) { return fs.FileSetAttr(p, 32); },
                    "set the attributes of ", "", ENOENT},
        OpeningCase{"SetCurrentDir",
                    [](platform::DosFs& fs, const std::string& p) { return fs.SetCurrentDir(p); },
                    "change to ", "", ENOENT},
        OpeningCase{"FileOpenWrite",
                    [](platform::DosFs& fs, const std::string& p) {
                      int handle = fs.FileOpenWrite(p);
                      fs.FileClose(handle);
                      return handle >= 0;
                    },
                    "open ", " for writing", ENOENT},
        OpeningCase{"DeleteFile",
                    [](platform::DosFs& fs, const std::string& p) { return fs.DeleteFile(p); },
                    "delete ", "", 0},
        OpeningCase{"RemoveDir",
                    [](platform::DosFs& fs, const std::string& p) { return fs.RemoveDir(p); },
                    "remove the folder ", "", ENOTDIR}),
    [](const ::testing::TestParamInfo<OpeningCase>& info) { return std::string(info.param.name); });

// What is in the file's place before FileCreate, and what the call must leave.
struct CreateCase {
  const char* name;
  const char* path;
  std::function<void(const fs::path& src)> prepare;
  int error;                  // 0: a handle; else the refusal's errno value
  const char* content_after;  // of S:\KEY.TMP; nullptr: no file there
};

void PrintTo(const CreateCase& c, std::ostream* os) { *os << c.name; }

class PosixFsCreate : public PosixFsTest, public ::testing::WithParamInterface<CreateCase> {};

TEST_P(PosixFsCreate, CreatesOrEmptiesAFileAndRefusesTheRest) {
  const CreateCase& c = GetParam();
  if (c.prepare) c.prepare(drives_.Src());
  const int handle = fs_.FileCreate(c.path);
  if (c.error == 0) {
    ASSERT_GE(handle, 0) << fs_.Last().text;
    // The handle writes the file the name now stands for.
    EXPECT_EQ(::write(handle, "typed", 5), 5);
    fs_.FileClose(handle);
  } else {
    EXPECT_EQ(handle, -1);
    EXPECT_EQ(fs_.Last().code, c.error) << fs_.Last().text;
  }
  const fs::path key = drives_.Src() / "KEY.TMP";
  if (c.content_after == nullptr) {
    EXPECT_FALSE(fs::is_regular_file(key));
  } else {
    ASSERT_TRUE(fs::is_regular_file(key));
    EXPECT_EQ(TempDrives::Read(key), c.content_after);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Places, PosixFsCreate,
    ::testing::Values(
        CreateCase{"NewFileTakesTheNameAsAsked", "S:\\KEY.TMP", {}, 0, "typed"},
        CreateCase{"LeftoverIsEmptiedUnderItsOwnSpelling", "S:\\KEY.TMP",
                   [](const fs::path& src) { TempDrives::Write(src / "KEY.TMP", "old lines"); }, 0,
                   "typed"},
        CreateCase{"LeftoverFoundCaseInsensitively", "S:\\key.tmp",
                   [](const fs::path& src) { TempDrives::Write(src / "KEY.TMP", "old lines"); }, 0,
                   "typed"},
        CreateCase{"ReadOnlyFileKeepsItsContent", "S:\\KEY.TMP",
                   [](const fs::path& src) {
                     TempDrives::Write(src / "KEY.TMP", "old lines");
                     ::chmod((src / "KEY.TMP").c_str(), 0444);
                   },
                   EACCES, "old lines"},
        CreateCase{"FolderInItsPlace", "S:\\KEY.TMP",
                   [](const fs::path& src) { fs::create_directory(src / "KEY.TMP"); }, EISDIR,
                   nullptr},
        // Opening a FIFO for writing would wait for a reader, and a write would never end up
        // in a file.
        CreateCase{"FifoInItsPlace", "S:\\KEY.TMP",
                   [](const fs::path& src) { ::mkfifo((src / "KEY.TMP").c_str(), 0644); }, EINVAL,
                   nullptr},
        CreateCase{"MissingFolder", "S:\\NONE\\KEY.TMP", {}, ENOENT, nullptr},
        CreateCase{"DriveRoot", "S:\\", {}, EISDIR, nullptr}),
    [](const ::testing::TestParamInfo<CreateCase>& info) { return std::string(info.param.name); });

TEST_F(PosixFsTest, FolderIdentityIsTheFolderAfterLinks) {
  fs::create_directories(drives_.Src() / "Real" / "Inner");
  fs::create_directory_symlink(drives_.Src() / "Real", drives_.Src() / "Link");
  TempDrives::Write(drives_.Src() / "FILE.TXT", "x");

  const auto real = fs_.FolderIdentityOf("S:\\REAL");
  ASSERT_TRUE(real.has_value()) << fs_.Last().text;
  EXPECT_EQ(fs_.FolderIdentityOf("S:\\link\\"), real);
  EXPECT_EQ(fs_.FolderIdentityOf("T:\\src\\Real"), real);
  EXPECT_NE(fs_.FolderIdentityOf("S:\\REAL\\INNER"), real);
  ASSERT_TRUE(fs_.FolderIdentityOf("S:\\").has_value());
  EXPECT_NE(fs_.FolderIdentityOf("S:\\"), fs_.FolderIdentityOf("D:\\"));
  // What is no folder has no folder identity.
  EXPECT_FALSE(fs_.FolderIdentityOf("S:\\FILE.TXT").has_value());
  EXPECT_FALSE(fs_.FolderIdentityOf("S:\\NONE").has_value());
  // The folders-only search names each folder by the same identity.
  std::vector<platform::FolderEntry> folders;
  ASSERT_EQ(fs_.FindFolders("S:\\", folders), 0);
  ASSERT_EQ(folders.size(), 2u);
  for (const auto& entry : folders) {
    ASSERT_TRUE(entry.has_identity);
    EXPECT_EQ((platform::FolderIdentity{entry.device, entry.inode}), real) << entry.name;
  }
}

}  // namespace
}  // namespace sumbra::testing

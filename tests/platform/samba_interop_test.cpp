// Beside a real Samba server sharing the destination drive: what a Windows PC on the share is
// shown of the attributes and creation times the program writes, and what the program reads
// of those Samba writes.
#include <filesystem>
#include <optional>

#include "dos_record.h"
#include "platform/dos_attrib.h"
#include "posix_fs_fixture.h"
#include "support/samba_server.h"

namespace sumbra::testing {
namespace {

namespace fs = std::filesystem;
using platform::kAttrArchive;
using platform::kAttrDirectory;
using platform::kAttrHidden;
using platform::kAttrReadOnly;
using platform::kAttrSystem;

class SambaTest : public PosixFsTest {
 protected:
  void SetUp() override {
    if (std::string missing = SambaServer::Missing(); !missing.empty()) GTEST_SKIP() << missing;
    server_.emplace(drives_.Dst());
    ASSERT_EQ(server_->Problem(), "");
  }

  // smbclient's commands on the share, which must succeed.
  void Smb(const std::string& commands) {
    SambaServer::ClientRun run = server_->Client(commands);
    ASSERT_EQ(run.exit_code, 0) << commands << "\n" << run.output;
  }
  SambaInfo Info(const std::string& name) {
    std::optional<SambaInfo> info = server_->Info(name);
    EXPECT_TRUE(info) << "smbclient showed nothing of " << name;
    return info.value_or(SambaInfo{});
  }
  // A file that Samba itself creates on the share, created on 3 February 2001 as a Windows
  // PC's copy would give it, and with Samba's own record of that.
  void SambaCreates(const std::string& name) {
    TempDrives::Write(drives_.Root() / "upload", "from a PC");
    Smb("put " + (drives_.Root() / "upload").string() + " " + name + "; utimes " + name +
        " 2001:02:03-04:05:06 -1 -1 -1");
    ASSERT_EQ(Info(name).create_time, kFeb2001Shown);
  }

  std::optional<SambaServer> server_;
};

// The letters Samba shows for the attribute bits the program stores.
struct ShownCase {
  const char* name;
  int attr;
  const char* shown;
};
void PrintTo(const ShownCase& c, std::ostream* os) { *os << c.name; }

class SambaShows : public SambaTest, public ::testing::WithParamInterface<ShownCase> {};

TEST_P(SambaShows, TheBitsTheProgramSetsOnAHostFile) {
  TempDrives::Write(drives_.Dst() / "F.TXT", "x");
  ASSERT_TRUE(fs_.FileSetAttr("D:\\F.TXT", GetParam().attr)) << fs_.Last().text;
  EXPECT_EQ(Info("F.TXT").attributes, GetParam().shown);
}

TEST_P(SambaShows, TheBitsTheProgramSetsOnAFileSambaCreatedAndItsCreationTime) {
  SambaCreates("F.TXT");
  ASSERT_TRUE(fs_.FileSetAttr("D:\\F.TXT", GetParam().attr)) << fs_.Last().text;
  SambaInfo info = Info("F.TXT");
  EXPECT_EQ(info.attributes, GetParam().shown);
  EXPECT_EQ(info.create_time, kFeb2001Shown);
}

TEST_P(SambaShows, TheBitsOfACopyTheProgramMakes) {
  const int attr = GetParam().attr;
  TempDrives::Write(drives_.Src() / "N.TXT", "new");
  ASSERT_TRUE(fs_.FileSetAttr("S:\\N.TXT", attr));
  ASSERT_TRUE(fs_.CopyFile("S:\\N.TXT", "D:\\N.TXT")) << fs_.Last().text;
  // A copy always has archive set: it was just written.
  SambaInfo info = Info("N.TXT");
  EXPECT_EQ(info.attribute_bits & platform::kStoredAttrBits, attr | kAttrArchive)
      << info.attributes;
}

INSTANTIATE_TEST_SUITE_P(Bits, SambaShows,
                         ::testing::Values(ShownCase{"ReadOnly", kAttrReadOnly, "R"},
                                           ShownCase{"Hidden", kAttrHidden, "H"},
                                           ShownCase{"System", kAttrSystem, "S"},
                                           ShownCase{"Archive", kAttrArchive, "A"},
                                           ShownCase{"All", 0x27, "RHSA"},
                                           ShownCase{"None", 0, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// What the program reads of the bits Samba sets, on a file Samba created and on one whose
// text form the program wrote, and what Samba shows once the program has set archive alone.
struct SetModeCase {
  const char* name;
  const char* modes;  // smbclient's setmode argument
  int attr;
};
void PrintTo(const SetModeCase& c, std::ostream* os) { *os << c.name; }

class SambaSets : public SambaTest, public ::testing::WithParamInterface<SetModeCase> {};

TEST_P(SambaSets, TheProgramReadsTheBits) {
  SambaCreates("SAMBA.TXT");
  TempDrives::Write(drives_.Dst() / "OURS.TXT", "x");
  ASSERT_TRUE(fs_.FileSetAttr("D:\\OURS.TXT", kAttrArchive));
  for (const char* name : {"SAMBA.TXT", "OURS.TXT"}) {
    Smb(std::string("setmode ") + name + " " + GetParam().modes);
    EXPECT_EQ(fs_.FileGetAttr(std::string("D:\\") + name), GetParam().attr) << name;
    // And back: read-only that Samba keeps in its record alone is cleared there too.
    ASSERT_TRUE(fs_.FileSetAttr(std::string("D:\\") + name, kAttrArchive)) << name;
    EXPECT_EQ(Info(name).attributes, "A") << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, SambaSets,
                         ::testing::Values(SetModeCase{"ReadOnly", "+r", 0x21},
                                           SetModeCase{"Hidden", "+h", 0x22},
                                           SetModeCase{"System", "+s", 0x24},
                                           SetModeCase{"NoArchive", "-a", 0},
                                           SetModeCase{"All", "+rhs", 0x27}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SambaTest, TheProgramReadsTheBitsSambaSetsOnAFolder) {
  Smb("mkdir SUB; setmode SUB +hs");
  EXPECT_EQ(fs_.FileGetAttr("D:\\SUB"), kAttrDirectory | kAttrHidden | kAttrSystem);
  ASSERT_TRUE(fs_.FileSetAttr("D:\\SUB", kAttrHidden)) << fs_.Last().text;
  EXPECT_EQ(Info("SUB").attributes, "HD");
}

// Files with a record that carries their creation time, as Samba writes it today and as
// earlier versions did; Samba reads all of them.
struct RecordCase {
  const char* name;
  int version;
};
void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.name; }

class SambaRecord : public SambaTest, public ::testing::WithParamInterface<RecordCase> {
 protected:
  void SetUp() override {
    SambaTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    switch (GetParam().version) {
      case 5:
        SambaCreates("F.TXT");
        break;
      case 4:
        TempDrives::Write(drives_.Dst() / "F.TXT", "old");
        SetXattr(drives_.Dst() / "F.TXT", Version4(0x11, 0x20, 0, kFeb2001));
        break;
      case 3:
        TempDrives::Write(drives_.Dst() / "F.TXT", "old");
        SetXattr(drives_.Dst() / "F.TXT", Version3("0x20", 0x11, 0x20, kFeb2001));
        break;
    }
    ASSERT_EQ(Info("F.TXT").create_time, kFeb2001Shown);
  }
  // The version of the stored record; 0 for the text form.
  int StoredVersion() const {
    std::string value = GetXattr(drives_.Dst() / "F.TXT");
    std::size_t nul = value.find('\0');
    if (nul == std::string::npos) return 0;
    std::size_t at = (nul + 2) & ~std::size_t{1};
    return at + 2 <= value.size() ? static_cast<unsigned char>(value[at]) : -1;
  }
};

TEST_P(SambaRecord, AnAttributeChangeKeepsTheCreationTimeAndTheRecordsVersion) {
  ASSERT_TRUE(fs_.FileSetAttr("D:\\F.TXT", kAttrHidden | kAttrArchive)) << fs_.Last().text;
  SambaInfo info = Info("F.TXT");
  EXPECT_EQ(info.attributes, "HA");
  EXPECT_EQ(info.create_time, kFeb2001Shown);
  EXPECT_EQ(StoredVersion(), GetParam().version);
}

TEST_P(SambaRecord, AnOverwrittenFileKeepsItsCreationTime) {
  TempDrives::Write(drives_.Src() / "N.TXT", "new content");
  SetXattr(drives_.Src() / "N.TXT", "0x26");
  ASSERT_TRUE(fs_.CopyFile("S:\\N.TXT", "D:\\F.TXT")) << fs_.Last().text;
  SambaInfo info = Info("F.TXT");
  EXPECT_EQ(info.attributes, "HSA");
  EXPECT_EQ(info.create_time, kFeb2001Shown);
  EXPECT_EQ(StoredVersion(), GetParam().version);
  SambaServer::ClientRun run = server_->Client("get F.TXT -");
  EXPECT_NE(run.output.find("new content"), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Versions, SambaRecord,
                         ::testing::Values(RecordCase{"SambaWritten", 5}, RecordCase{"Version4", 4},
                                           RecordCase{"Version3", 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SambaTest, ANewFileAndOneOverAFileWithoutARecordGetTheTextForm) {
  TempDrives::Write(drives_.Src() / "N.TXT", "new");
  TempDrives::Write(drives_.Dst() / "OLD.TXT", "old");
  ASSERT_TRUE(fs_.CopyFile("S:\\N.TXT", "D:\\N.TXT")) << fs_.Last().text;
  ASSERT_TRUE(fs_.CopyFile("S:\\N.TXT", "D:\\OLD.TXT")) << fs_.Last().text;
  for (const char* name : {"N.TXT", "OLD.TXT"}) {
    EXPECT_EQ(GetXattr(drives_.Dst() / name), "0x20") << name;
    EXPECT_EQ(Info(name).attributes, "A") << name;
  }
}

}  // namespace
}  // namespace sumbra::testing

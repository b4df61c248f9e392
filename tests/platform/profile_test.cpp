#include "platform/profile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/sjis.h"
#include "support/cp932_text.h"
#include "support/temp_drives.h"

namespace sumbra::platform {
namespace {

using testing::ToCp932;

namespace fs = std::filesystem;
using testing::TempDrives;

class ProfileTest : public ::testing::Test {
 protected:
  ProfileTest() { fs::create_directory(Folder()); }

  // The program's folder, holding nothing but what a test puts there.
  fs::path Folder() const { return temp_.Root() / "app"; }
  fs::path IniPath() const { return Folder() / "Sumbra.ini"; }
  ProfileFile Ini() const { return ProfileFile(IniPath().string()); }
  void WriteIni(const std::string& content) const { TempDrives::Write(IniPath(), content); }
  std::string IniText() const { return TempDrives::Read(IniPath()); }
  // Every name in the folder: a failed or finished write leaves no temporary file behind.
  std::vector<std::string> FolderNames() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Folder())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDrives temp_;
};

// Runs fn in a child process, as an ordinary user when the tests run as root so that the
// kernel's permission checks apply; before_exec prepares the child (limits, signals).
// Returns fn's result, or fails the test when the child could not run it.
bool RunInChild(const std::function<bool()>& fn, bool drop_root,
                const std::function<void()>& prepare = {}) {
  pid_t pid = ::fork();
  if (pid == 0) {
    if (drop_root && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      ::_exit(2);
    }
    if (prepare) prepare();
    ::_exit(fn() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 1) << "child status " << status;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(ProfileTest, MissingFileSectionOrKeyGivesTheDefaults) {
  ProfileFile missing = Ini();
  EXPECT_EQ(missing.ReadInteger("Option", "Attr", 39), 39);
  EXPECT_TRUE(missing.ReadBool("Mode", "Virtual", true));
  EXPECT_EQ(missing.ReadString("Directory", "Src", "C:\\"), "C:\\");
  EXPECT_TRUE(missing.ReadSection("Drives").empty());
  EXPECT_FALSE(fs::exists(IniPath()));  // reading creates nothing

  WriteIni("[Option]\nAttr=7\n");
  EXPECT_EQ(Ini().ReadInteger("Option", "Sort", -3), -3);
  EXPECT_EQ(Ini().ReadInteger("Mode", "Attr", 5), 5);
  EXPECT_EQ(Ini().ReadString("Option", "Other", "x"), "x");
  EXPECT_EQ(Ini().ReadInteger("Option", "Attr", 5), 7);
}

struct IntegerRow {
  const char* text;
  int expected;  // read with the default 77
};

class ProfileIntegerTable : public ProfileTest, public ::testing::WithParamInterface<IntegerRow> {};

TEST_P(ProfileIntegerTable, ReadsDecimalAndHexOrTheDefault) {
  WriteIni(std::string("[Option]\r\nValue=") + GetParam().text + "\r\n");
  EXPECT_EQ(Ini().ReadInteger("Option", "Value", 77), GetParam().expected)
      << "value text '" << GetParam().text << "'";
}

INSTANTIATE_TEST_SUITE_P(
    Values, ProfileIntegerTable,
    ::testing::Values(IntegerRow{"12", 12}, IntegerRow{"-5", -5}, IntegerRow{"+7", 7},
                      IntegerRow{"0", 0}, IntegerRow{"007", 7}, IntegerRow{"  42  ", 42},
                      IntegerRow{"$FF", 255}, IntegerRow{"$ff", 255}, IntegerRow{"0x1F", 31},
                      IntegerRow{"0X1f", 31}, IntegerRow{"-$10", -16}, IntegerRow{"$FFFFFFFF", -1},
                      IntegerRow{"0x00000000010", 16}, IntegerRow{"2147483647", 2147483647},
                      IntegerRow{"-2147483648", -2147483647 - 1},
                      IntegerRow{"\"5\"", 5},  // quotes around a value are not part of it
                      // Invalid texts give the default.
                      IntegerRow{"", 77}, IntegerRow{"2147483648", 77},
                      IntegerRow{"-2147483649", 77}, IntegerRow{"99999999999999999999", 77},
                      IntegerRow{"$100000000", 77}, IntegerRow{"12abc", 77}, IntegerRow{"abc", 77},
                      IntegerRow{"1 2", 77}, IntegerRow{"$", 77}, IntegerRow{"0x", 77},
                      IntegerRow{"-", 77}, IntegerRow{"$G1", 77}, IntegerRow{"1.5", 77},
                      IntegerRow{"x10", 77}, IntegerRow{"--1", 77}));

TEST_F(ProfileTest, BooleansAreIntegers) {
  WriteIni("[Mode]\nOne=1\nZero=0\nTwo=2\nMinus=-1\nHexZero=$0\nWord=True\nEmpty=\n");
  ProfileFile ini = Ini();
  for (bool fallback : {false, true}) {
    EXPECT_TRUE(ini.ReadBool("Mode", "One", fallback));
    EXPECT_FALSE(ini.ReadBool("Mode", "Zero", fallback));
    EXPECT_TRUE(ini.ReadBool("Mode", "Two", fallback));
    EXPECT_TRUE(ini.ReadBool("Mode", "Minus", fallback));
    EXPECT_FALSE(ini.ReadBool("Mode", "HexZero", fallback));
    EXPECT_EQ(ini.ReadBool("Mode", "Word", fallback), fallback);  // not an integer
    EXPECT_EQ(ini.ReadBool("Mode", "Empty", fallback), fallback);
  }
  ASSERT_TRUE(ini.WriteBool("Mode", "Zero", true));
  ASSERT_TRUE(ini.WriteBool("Mode", "One", false));
  EXPECT_TRUE(ini.ReadBool("Mode", "Zero", false));
  EXPECT_FALSE(ini.ReadBool("Mode", "One", true));
  EXPECT_NE(IniText().find("Zero=1\n"), std::string::npos);
}

TEST_F(ProfileTest, SectionAndKeyNamesIgnoreCase) {
  WriteIni("[OPTION]\r\nVirtualMode=1\r\n[directory]\r\nSRCDIR=C:\\DATA\\\r\n");
  ProfileFile ini = Ini();
  EXPECT_EQ(ini.ReadInteger("Option", "virtualmode", 0), 1);
  EXPECT_EQ(ini.ReadString("Directory", "SrcDir", ""), "C:\\DATA\\");
  // A write finds the same lines and keeps the spelling the file has.
  ASSERT_TRUE(ini.WriteInteger("option", "VIRTUALMODE", 0));
  ASSERT_TRUE(ini.WriteString("DIRECTORY", "srcdir", "D:\\"));
  EXPECT_EQ(IniText(), "[OPTION]\r\nVirtualMode=0\r\n[directory]\r\nSRCDIR=D:\\\r\n");
}

TEST_F(ProfileTest, WriteChangesOneLineAndKeepsEveryOther) {
  // Comments of both kinds, blank lines, an unknown section and key, a line that is no
  // entry, an indented key, a duplicate key and a comment at the very end all survive.
  const std::string before =
      "; settings of the copy tool\r\n"
      "\r\n"
      "[Option]\r\n"
      "# the attribute mask\r\n"
      "Attr = 39\r\n"
      "  Unknown=keep me\r\n"
      "this line has no equals sign\r\n"
      "Attr=99\r\n"
      "\r\n"
      "[Extra]\r\n"
      "Colour=blue\r\n"
      "\r\n"
      "; end of file\r\n";
  WriteIni(before);
  ProfileFile ini = Ini();
  EXPECT_EQ(ini.ReadInteger("Option", "Attr", 0), 39);  // the first of two wins
  ASSERT_TRUE(ini.WriteInteger("Option", "Attr", 7));
  EXPECT_EQ(IniText(),
            "; settings of the copy tool\r\n"
            "\r\n"
            "[Option]\r\n"
            "# the attribute mask\r\n"
            "Attr=7\r\n"
            "  Unknown=keep me\r\n"
            "this line has no equals sign\r\n"
            "Attr=99\r\n"
            "\r\n"
            "[Extra]\r\n"
            "Colour=blue\r\n"
            "\r\n"
            "; end of file\r\n");
  EXPECT_EQ(ini.ReadInteger("Option", "Attr", 0), 7);
  EXPECT_EQ(ini.ReadString("Option", "Unknown", ""), "keep me");
  EXPECT_EQ(ini.ReadString("Extra", "Colour", ""), "blue");
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"Sumbra.ini"});
}

TEST_F(ProfileTest, NewKeysAndSectionsGoWhereTheyBelong) {
  WriteIni(
      "[Option]\n"
      "Attr=39\n"
      "\n"
      "; the next section\n"
      "[Mode]\n"
      "Virtual=1");  // no line end at the end of the file
  ProfileFile ini = Ini();
  ASSERT_TRUE(ini.WriteInteger("Option", "Sort", 2));        // after the section's last key
  ASSERT_TRUE(ini.WriteInteger("Mode", "Exclude", 0));       // after a last line without end
  ASSERT_TRUE(ini.WriteString("Directory", "Src", "C:\\"));  // a new section at the end
  EXPECT_EQ(IniText(),
            "[Option]\n"
            "Attr=39\n"
            "Sort=2\n"
            "\n"
            "; the next section\n"
            "[Mode]\n"
            "Virtual=1\n"
            "Exclude=0\n"
            "\n"
            "[Directory]\n"
            "Src=C:\\\n");
}

TEST_F(ProfileTest, WriteFindsItsLineWhateverTheLineEnds) {
  // Old files may end lines with a lone CR, or mix the kinds; each line keeps its own end.
  WriteIni("[Mode]\rVirtual=1\r[Directory]\r\nSrc=C:\\\n");
  ProfileFile ini = Ini();
  ASSERT_TRUE(ini.WriteInteger("Mode", "Virtual", 0));
  ASSERT_TRUE(ini.WriteString("Directory", "Src", "D:\\"));
  EXPECT_EQ(IniText(), "[Mode]\rVirtual=0\r[Directory]\r\nSrc=D:\\\n");
  EXPECT_EQ(ini.ReadInteger("Mode", "Virtual", -1), 0);
  EXPECT_EQ(ini.ReadString("Directory", "Src", ""), "D:\\");
}

TEST_F(ProfileTest, FirstWriteCreatesTheFile) {
  ProfileFile ini = Ini();
  ASSERT_TRUE(ini.WriteBool("Mode", "Virtual", true));
  ASSERT_TRUE(ini.WriteInteger("Mode", "Sort", 1));
  EXPECT_EQ(IniText(), "[Mode]\r\nVirtual=1\r\nSort=1\r\n");
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"Sumbra.ini"});
  // A new file gets the usual permissions (after the umask), not a temporary file's 0600.
  mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(fs::status(IniPath()).permissions(), static_cast<fs::perms>(0666 & ~mask));
}

TEST_F(ProfileTest, WriteKeepsTheFilesPermissionsAndLink) {
  fs::path real = Folder() / "real.ini";
  TempDrives::Write(real, "[Mode]\nVirtual=1\n");
  fs::permissions(real, static_cast<fs::perms>(0640));
  fs::create_symlink(real, IniPath());
  ASSERT_TRUE(Ini().WriteInteger("Mode", "Virtual", 0));
  EXPECT_TRUE(fs::is_symlink(IniPath()));
  EXPECT_EQ(TempDrives::Read(real), "[Mode]\nVirtual=0\n");
  EXPECT_EQ(fs::status(real).permissions(), static_cast<fs::perms>(0640));
}

TEST_F(ProfileTest, ReadOnlyFileIsNotWritten) {
  WriteIni("[Mode]\nVirtual=1\n");
  fs::permissions(IniPath(), static_cast<fs::perms>(0444));
  EXPECT_FALSE(Ini().WriteInteger("Mode", "Virtual", 0));  // refused even for root
  EXPECT_EQ(IniText(), "[Mode]\nVirtual=1\n");
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"Sumbra.ini"});
}

TEST_F(ProfileTest, WriteIntoReadOnlyFolderFailsAndKeepsTheOldFile) {
  const std::string before = "[Mode]\nVirtual=1\n";
  WriteIni(before);
  fs::permissions(temp_.Root(), static_cast<fs::perms>(0755));  // reachable by the child
  fs::permissions(Folder(), static_cast<fs::perms>(0555));
  // The child can read the file, so it is the folder alone that stops the write.
  bool refused = RunInChild(
      [&] {
        return Ini().ReadInteger("Mode", "Virtual", -1) == 1 &&
               !Ini().WriteInteger("Mode", "Virtual", 0);
      },
      /*drop_root=*/true);
  fs::permissions(Folder(), static_cast<fs::perms>(0755));
  EXPECT_TRUE(refused);
  EXPECT_EQ(IniText(), before);
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"Sumbra.ini"});
}

TEST_F(ProfileTest, WriteThatFailsHalfwayKeepsTheOldFile) {
  const std::string before = "[Directory]\nSrc=C:\\OLD\\\n";
  WriteIni(before);
  // The file size limit stops the temporary file after 64 bytes, in the middle of a write.
  bool written =
      RunInChild([&] { return Ini().WriteString("Directory", "Src", std::string(500, 'X')); },
                 /*drop_root=*/false,
                 [] {
                   ::signal(SIGXFSZ, SIG_IGN);
                   struct rlimit limit {
                     64, 64
                   };
                   ::setrlimit(RLIMIT_FSIZE, &limit);
                 });
  EXPECT_FALSE(written);
  EXPECT_EQ(IniText(), before);
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"Sumbra.ini"});
}

TEST_F(ProfileTest, FileThatCannotBeReadIsNeverReplaced) {
  // A folder where the file should be: reading fails, so a write must not put a file
  // holding one key in its place.
  fs::create_directory(IniPath());
  TempDrives::Write(IniPath() / "inside", "data");
  EXPECT_FALSE(Ini().WriteInteger("Mode", "Virtual", 0));
  EXPECT_TRUE(fs::is_directory(IniPath()));
  EXPECT_EQ(TempDrives::Read(IniPath() / "inside"), "data");
}

TEST_F(ProfileTest, ValuesAreCp932Bytes) {
  // 表 and ソ end in 0x5C, 纊 (0xFA 0x5C) too; ｱ is a single byte above 0x7F.
  const std::string folder = ToCp932("C:\\表\\ソフト\\纊ｱ\\");
  const std::string section = ToCp932("表示");
  ProfileFile ini = Ini();
  ASSERT_TRUE(ini.WriteString("Directory", "Src", folder));
  ASSERT_TRUE(ini.WriteString(section, "Key", folder));
  EXPECT_EQ(ini.ReadString("Directory", "Src", ""), folder);
  EXPECT_EQ(ini.ReadString(section, "key", ""), folder);
  // The file holds the bytes themselves, not a UTF-8 form of them.
  EXPECT_NE(IniText().find("Src=" + folder + "\r\n"), std::string::npos);

  // A file written elsewhere in CP932 reads byte for byte.
  WriteIni("[Directory]\r\nDes=" + ToCp932("D:\\データ\\") + "\r\n");
  EXPECT_EQ(Ini().ReadString("Directory", "Des", ""), ToCp932("D:\\データ\\"));
}

TEST_F(ProfileTest, StringsAreReadUpTo1023BytesWithoutSplittingACharacter) {
  const std::string hyo = ToCp932("表");
  WriteIni("[S]\nLong=" + std::string(2000, 'A') + "\nEdge=" + std::string(1022, 'B') + hyo +
           "\nFits=" + std::string(1021, 'C') + hyo + "\n");
  ProfileFile ini = Ini();
  EXPECT_EQ(ini.ReadString("S", "Long", ""), std::string(1023, 'A'));
  EXPECT_EQ(ini.ReadString("S", "Edge", ""), std::string(1022, 'B'));
  EXPECT_EQ(ini.ReadString("S", "Fits", ""), std::string(1021, 'C') + hyo);
}

TEST_F(ProfileTest, WritesThatWouldBreakTheLineStructureAreRefused) {
  const std::string before = "[Directory]\r\nSrc=C:\\\r\n";
  WriteIni(before);
  ProfileFile ini = Ini();
  // A value with a line break would add lines of its own: here a second [Mode] section.
  EXPECT_FALSE(ini.WriteString("Directory", "Src", "C:\\\r\n[Mode]\r\nVirtual=0"));
  EXPECT_FALSE(ini.WriteString("Directory", "Src", "C:\\\nX=1"));
  EXPECT_FALSE(ini.WriteString("Directory", "Src", std::string("C:\\\0X", 4)));
  EXPECT_FALSE(ini.WriteString("Directory", "A=B", "1"));
  EXPECT_FALSE(ini.WriteString("Directory", "", "1"));
  EXPECT_FALSE(ini.WriteString("Directory", ";Key", "1"));
  EXPECT_FALSE(ini.WriteString("Dir]ectory", "Key", "1"));
  EXPECT_FALSE(ini.WriteString("", "Key", "1"));
  EXPECT_EQ(IniText(), before);
}

TEST_F(ProfileTest, ReadSectionListsPairsInFileOrder) {
  WriteIni(
      "[Drives]\n"
      "Z=/\n"
      "; a comment\n"
      "C = /home/me \n"
      "D=/mnt/data\n"
      "[Other]\n"
      "X=1\n");
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(Ini().ReadSection("drives"),
            (Pairs{{"Z", "/"}, {"C", "/home/me"}, {"D", "/mnt/data"}}));
  EXPECT_EQ(Ini().ReadSection("Other"), (Pairs{{"X", "1"}}));
  EXPECT_TRUE(Ini().ReadSection("None").empty());
}

// --- Lines with control bytes, and writes that must read back as written. ---

struct ControlByteCase {
  const char* name;
  std::string file;
  // section, key, the value a read gives ("-" when the key reads as missing)
  std::vector<std::array<std::string, 3>> reads;
  std::vector<int> refused;  // line numbers
};
void PrintTo(const ControlByteCase& c, std::ostream* os) { *os << c.name; }

class ProfileControlByteTable : public ProfileTest,
                                public ::testing::WithParamInterface<ControlByteCase> {};

TEST_P(ProfileControlByteTable, LineIsRefusedWholeAndTheRestIsRead) {
  const ControlByteCase& c = GetParam();
  WriteIni(c.file);
  ProfileFile ini = Ini();
  for (const auto& [section, key, value] : c.reads) {
    EXPECT_EQ(ini.ReadString(section, key, "-"), value) << section << "/" << key;
  }
  std::vector<int> refused;
  for (const RefusedProfileLine& line : ini.RefusedLines()) refused.push_back(line.number);
  EXPECT_EQ(refused, c.refused);
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Lines, ProfileControlByteTable,
    ::testing::Values(
        // A value is never taken shortened: /x/data would be the parent of the folder meant.
        ControlByteCase{"NulInsideAValue",
                        "[Drives]\r\nS=/x/data\0/sub\r\nD=/y\r\n"s,
                        {{"Drives", "S", "-"}, {"Drives", "D", "/y"}},
                        {2}},
        ControlByteCase{"NulBeforeLaterSections",
                        "[Option]\nFileAttri=\0\n[Mode]\nVertial=0\n"s,
                        {{"Option", "FileAttri", "-"}, {"Mode", "Vertial", "0"}},
                        {2}},
        ControlByteCase{"OtherControlBytes",
                        "[Directory]\nRead=D:\\A\x01"
                        "B\\\nWrite=D:\\W\\\nX=\x1b[0m\nY=a\x7f\n",
                        {{"Directory", "Read", "-"},
                         {"Directory", "Write", "D:\\W\\"},
                         {"Directory", "X", "-"},
                         {"Directory", "Y", "-"}},
                        {2, 4, 5}},
        ControlByteCase{"TabIsNoControlByteHere", "[S]\nK=a\tb\n", {{"S", "K", "a\tb"}}, {}},
        // The keys below a refused section line belong to no section a reader asks for.
        ControlByteCase{
            "RefusedSectionLine",
            "[Option]\nA=1\n[Mo\0de]\nVertial=0\n"s,
            {{"Option", "A", "1"}, {"Option", "Vertial", "-"}, {"Mode", "Vertial", "-"}},
            {3}},
        ControlByteCase{
            "LinesEndedByLoneCr", "[S]\rK=1\r\0\rL=2\r"s, {{"S", "K", "1"}, {"S", "L", "2"}}, {3}}),
    [](const ::testing::TestParamInfo<ControlByteCase>& info) { return info.param.name; });

TEST_F(ProfileTest, RefusedLineTellsItsSectionAndKeyWhereKnown) {
  WriteIni("[drives]\nS=/x\0\nQ\0=/y\n[Bad\x01]\nT=\x02\n"s);
  const std::vector<RefusedProfileLine> refused = Ini().RefusedLines();
  ASSERT_EQ(refused.size(), 4u);
  EXPECT_EQ((std::array<std::string, 2>{refused[0].section, refused[0].key}),
            (std::array<std::string, 2>{"drives", "S"}));
  EXPECT_EQ(refused[1].key, "");  // its name holds the NUL
  EXPECT_EQ(refused[2].number, 4);
  EXPECT_EQ((std::array<std::string, 2>{refused[3].section, refused[3].key}),
            (std::array<std::string, 2>{"", ""}));  // below a refused section line
}

struct ReadBackCase {
  const char* name;
  std::string file;   // before the write of Directory/Read
  std::string value;  // written
  bool written;
};
void PrintTo(const ReadBackCase& c, std::ostream* os) { *os << c.name; }

class ProfileReadBackTable : public ProfileTest,
                             public ::testing::WithParamInterface<ReadBackCase> {};

// A write that reports success reads back exactly; a write that fails leaves the file as it
// was.
TEST_P(ProfileReadBackTable, WriteSucceedsOnlyWhenTheValueReadsBack) {
  const ReadBackCase& c = GetParam();
  WriteIni(c.file);
  ProfileFile ini = Ini();
  EXPECT_EQ(ini.WriteString("Directory", "Read", c.value), c.written);
  if (c.written) {
    EXPECT_EQ(ini.ReadString("Directory", "Read", "-"), c.value);
  } else {
    EXPECT_EQ(IniText(), c.file);
  }
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"Sumbra.ini"});
}

INSTANTIATE_TEST_SUITE_P(
    Writes, ProfileReadBackTable,
    ::testing::Values(
        ReadBackCase{"PlainFolder", "", "D:\\DATA\\", true},
        ReadBackCase{"NulLineAboveTheSection", "[Option]\nX=\0\n[Directory]\nRead=D:\\OLD\\\n"s,
                     "D:\\NEW\\", true},
        ReadBackCase{"RefusedLineOfTheKeyIsReplaced", "[Directory]\nRead=D:\\A\0B\n"s, "D:\\C\\",
                     true},
        ReadBackCase{"LoneCrLineEnds", "[Directory]\rRead=D:\\OLD\\\r", "D:\\NEW\\", true},
        ReadBackCase{"ControlByteInTheValue", "[Directory]\nRead=D:\\OLD\\\n", "D:\\A\x01\\",
                     false},
        ReadBackCase{"QuotesAroundTheValue", "", "\"D:\\A\\\"", false},
        ReadBackCase{"BlankAtTheEnd", "", "D:\\A ", false},
        ReadBackCase{"BlankAtTheStart", "", " D:\\A", false},
        ReadBackCase{"LongerThanAReadTakes", "", std::string(1100, 'A'), false}),
    [](const ::testing::TestParamInfo<ReadBackCase>& info) { return info.param.name; });

TEST_F(ProfileTest, SettingsFileThatIsNoRegularFileIsNeitherWaitedForNorReplaced) {
  ASSERT_EQ(::mkfifo(IniPath().c_str(), 0644), 0);
  // In a child with an alarm: a read that waited for a writer would hang here for ever.
  EXPECT_TRUE(RunInChild(
      [&] {
        return Ini().ReadInteger("Option", "FileAttri", 32) == 32 &&
               !Ini().WriteInteger("Option", "FileAttri", 7);
      },
      /*drop_root=*/false, [] { ::alarm(10); }));
  EXPECT_TRUE(fs::is_fifo(IniPath()));
}

}  // namespace
}  // namespace sumbra::platform

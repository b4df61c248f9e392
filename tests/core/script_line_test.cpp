#include "script/script_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/host_fs.h"
#include "platform/sjis.h"
#include "support/temp_drives.h"
#include "support/test_host.h"

namespace sumbra {
namespace {

using testing::TempDrives;
using testing::TestHost;

class ScriptLineTest : public ::testing::Test {
 protected:
  TempDrives drives;
  std::unique_ptr<platform::DosFs> fs_backend = platform::MakeHostFs(drives.Drives());
  platform::DosFs& fs = *fs_backend;
  TestHost host;
  Session s{fs, host};

  // Line index 4, so messages say line 5.
  bool Check(std::string_view line) { return ScriptLineCheck(s, 4, line, tokens); }

  ScriptLineTokens tokens;
};

struct TokenCase {
  const char* line;  // CP932
  int count;
  const char* word;
  const char* param1;
  const char* param2;
  CommandCode code;
  const char* message;  // UTF-8; nullptr when the line passes
};

void PrintTo(const TokenCase& c, std::ostream* os) { *os << sjis::Utf8ForDisplay(c.line); }

class ScriptLineTokenTest : public ScriptLineTest,
                            public ::testing::WithParamInterface<TokenCase> {};

TEST_P(ScriptLineTokenTest, SplitsClassifiesAndChecks) {
  const TokenCase& c = GetParam();
  bool ok = Check(c.line);

  EXPECT_EQ(tokens.TokenCount, c.count);
  EXPECT_EQ(tokens.CommandWord, c.word);
  EXPECT_EQ(tokens.Param1, c.param1);
  EXPECT_EQ(tokens.Param2, c.param2);
  EXPECT_EQ(tokens.Code, c.code);
  EXPECT_EQ(s.state.ScriptLine, sjis::UpperCase(c.line));
  if (c.message) {
    EXPECT_FALSE(ok);
    EXPECT_FALSE(s.state.ScriptOk);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(sjis::Utf8ForDisplay(host.boxes[0].text), c.message);
    EXPECT_EQ(host.boxes[0].style, BoxStyle::Confirmation);
    EXPECT_EQ(host.boxes[0].buttons, BoxButtons::Ok);
  } else {
    EXPECT_TRUE(ok);
    EXPECT_TRUE(s.state.ScriptOk);
    EXPECT_TRUE(host.boxes.empty());
  }
}

constexpr auto kNone = CommandCode::NoCommand;
constexpr auto kBad = CommandCode::Unrecognised;

INSTANTIATE_TEST_SUITE_P(
    Lines, ScriptLineTokenTest,
    ::testing::Values(
        TokenCase{"copy c:\\data\\*.txt d:\\backup", 3, "COPY", "C:\\DATA\\*.TXT", "D:\\BACKUP\\",
                  CommandCode::Copy, nullptr},
        TokenCase{"   XCOPY   [C:\\MY DATA]    [D:\\OLD FILES\\]   ", 3, "XCOPY", "C:\\MY DATA",
                  "D:\\OLD FILES\\", CommandCode::XCopy, nullptr},
        TokenCase{"DEL C:\\TEMP\\*.BAK", 2, "DEL", "C:\\TEMP\\*.BAK", "", CommandCode::Del,
                  nullptr},
        TokenCase{"MD D:\\NEW DIR", 3, "MD", "D:\\NEW", "DIR", CommandCode::Md,
                  "5行目: (MD D:\\NEW DIR)　ﾊﾟﾗﾒｰﾀ-数が違います"},
        TokenCase{"MD [D:\\NEW DIR]", 2, "MD", "D:\\NEW DIR", "", CommandCode::Md, nullptr},
        TokenCase{"FILEDATE C:\\A.TXT [1998-5-20 10:30]", 3, "FILEDATE", "C:\\A.TXT",
                  "1998-5-20 10:30", CommandCode::FileDate, nullptr},
        TokenCase{"KOPY A B", 3, "KOPY", "A", "B", kBad, "5行目:　ｺﾏﾝﾄﾞ (KOPY) が違います"},
        // The unrecognised word is reported even when the count is wrong as well.
        TokenCase{"kopy a b c d", 5, "KOPY", "A", "B", kBad, "5行目:　ｺﾏﾝﾄﾞ (KOPY) が違います"},
        TokenCase{"[COPY]A B", 3, "COPY", "A", "B\\", CommandCode::Copy, nullptr},
        TokenCase{"COPY A[1] B", 3, "COPY", "A[1]", "B\\", CommandCode::Copy, nullptr},
        TokenCase{"COPY [A [B] C", 3, "COPY", "A [B", "C\\", CommandCode::Copy, nullptr},
        TokenCase{"COPY [A B", 2, "COPY", "A B", "", CommandCode::Copy,
                  "5行目: (COPY [A B)　ﾊﾟﾗﾒｰﾀ-数が違います"},
        TokenCase{"COPY A B C", 4, "COPY", "A", "B", CommandCode::Copy,
                  "5行目: (COPY A B C)　ﾊﾟﾗﾒｰﾀ-数が違います"},
        TokenCase{"cd", 1, "CD", "", "", CommandCode::Cd, "5行目: (CD)　ﾊﾟﾗﾒｰﾀ-数が違います"},
        TokenCase{"rem copy a b c d", 6, "REM", "COPY", "A", kNone, nullptr},
        TokenCase{"PAUSE NOW", 2, "PAUSE", "NOW", "", kNone, nullptr},
        TokenCase{"End of it", 3, "END", "OF", "IT", kNone, nullptr},
        TokenCase{"", 0, "", "", "", kNone, nullptr},
        TokenCase{"      ", 0, "", "", "", kNone, nullptr},
        // The tab is an ordinary byte, never a separator.
        TokenCase{"COPY\tA B", 2, "COPY\tA", "B", "", kBad, "5行目:　ｺﾏﾝﾄﾞ (COPY\tA) が違います"},
        TokenCase{"[] A", 2, "", "A", "", kBad, "5行目:　ｺﾏﾝﾄﾞ () が違います"},
        // An empty bracketed source or destination is refused rather than read as the root
        // of the current drive.
        TokenCase{"COPY A []", 3, "COPY", "A", "", CommandCode::Copy,
                  "5行目: (COPY A [])　ﾊﾟﾗﾒｰﾀ-数が違います"},
        TokenCase{"COPY A [", 3, "COPY", "A", "", CommandCode::Copy,
                  "5行目: (COPY A [)　ﾊﾟﾗﾒｰﾀ-数が違います"},
        TokenCase{"DEL []", 2, "DEL", "", "", CommandCode::Del,
                  "5行目: (DEL [])　ﾊﾟﾗﾒｰﾀ-数が違います"},
        // FILEDATE's second parameter is a date, not a folder: empty is left to the date check.
        TokenCase{"FILEDATE A []", 3, "FILEDATE", "A", "", CommandCode::FileDate, nullptr},
        // ヂ is 0x83 0x61: its trail byte stays a lower-case letter.
        TokenCase{"copy s:\\\x83\x61"
                  "a d:\\",
                  3, "COPY",
                  "S:\\\x83\x61"
                  "A",
                  "D:\\", CommandCode::Copy, nullptr},
        // ゾ is 0x83 0x5D: its trail byte closes the bracket, and "X]" is a token of its own.
        TokenCase{"MD [S:\\\x83\x5DX]", 3, "MD", "S:\\\x83", "X]", CommandCode::Md,
                  "5行目: (MD [S:\\ゾX])　ﾊﾟﾗﾒｰﾀ-数が違います"},
        // A bracket closed by ゾ's trail byte at the end of the line leaves half a character:
        // with its backslash the destination would be D:\ソ, one folder up; refused instead.
        TokenCase{"COPY S:\\*.TXT [D:\\\x83\x5D", 3, "COPY", "S:\\*.TXT", "D:\\\x83",
                  CommandCode::Copy, "5行目: (COPY S:\\*.TXT [D:\\ゾ)　ﾊﾟﾗﾒｰﾀ-数が違います"},
        TokenCase{"DEL [S:\\\x83\x5D", 2, "DEL", "S:\\\x83", "", CommandCode::Del,
                  "5行目: (DEL [S:\\ゾ)　ﾊﾟﾗﾒｰﾀ-数が違います"},
        // 表 is 0x95 0x5C: a destination named 表 is that folder, so it gets its backslash.
        TokenCase{"COPY A D:\\\x95\x5C", 3, "COPY", "A", "D:\\\x95\x5C\\", CommandCode::Copy,
                  nullptr},
        TokenCase{"COPY A D:\\\x95\x5C\\", 3, "COPY", "A", "D:\\\x95\x5C\\", CommandCode::Copy,
                  nullptr},
        TokenCase{"Replace a b", 3, "REPLACE", "A", "B\\", CommandCode::Replace, nullptr},
        TokenCase{"add a b\\", 3, "ADD", "A", "B\\", CommandCode::Add, nullptr},
        TokenCase{"move a b", 3, "MOVE", "A", "B\\", CommandCode::Move, nullptr},
        TokenCase{"rd a", 2, "RD", "A", "", CommandCode::Rd, nullptr}));

TEST_F(ScriptLineTest, MessagesAreExactShiftJisBytes) {
  struct {
    const char* line;
    std::string expected;
  } cases[] = {
      {"KOPY A B",
       "5\x8d\x73\x96\xda\x3a\x81\x40\xba\xcf\xdd\xc4\xde\x20\x28"
       "KOPY"
       "\x29\x20\x82\xaa\x88\xe1\x82\xa2\x82\xdc\x82\xb7"},
      {"md a b",
       "5\x8d\x73\x96\xda\x3a\x20\x28"
       "MD A B"
       "\x29\x81\x40\xca\xdf\xd7\xd2\xb0\xc0\x2d\x90\x94\x82\xaa\x88\xe1\x82\xa2\x82\xdc\x82\xb7"},
      {"cd s:\\nowhere",
       "5\x8d\x73\x96\xda\x3a\x81\x40\xca\xdf\xd7\xd2\xb0\xc0\x2d\x28"
       "S:\\NOWHERE"
       "\x29\x82\xaa\x88\xe1\x82\xa2\x82\xdc\x82\xb7"},
  };
  for (const auto& c : cases) {
    host.boxes.clear();
    s.state.ScriptOk = true;
    EXPECT_FALSE(Check(c.line));
    ASSERT_EQ(host.boxes.size(), 1u) << c.line;
    EXPECT_EQ(host.boxes[0].text, c.expected) << c.line;
  }
}

TEST_F(ScriptLineTest, LineNumberIsIndexPlusOne) {
  ScriptLineCheck(s, 0, "KOPY", tokens);
  ScriptLineCheck(s, 1233, "KOPY", tokens);
  ASSERT_EQ(host.boxes.size(), 2u);
  EXPECT_EQ(host.boxes[0].text.substr(0, 2), "1\x8d");
  EXPECT_EQ(host.boxes[1].text.substr(0, 5), "1234\x8d");
}

TEST_F(ScriptLineTest, BytesPast4096AreNotSeen) {
  std::string line = "COPY A";
  line.resize(4096, ' ');
  EXPECT_FALSE(Check(line + "B"));  // the destination lies past the limit
  EXPECT_EQ(tokens.TokenCount, 2);
  EXPECT_EQ(s.state.ScriptLine.size(), 4096u);

  std::string longer = "COPY A ";
  longer.resize(4095, 'b');
  host.boxes.clear();
  s.state.ScriptOk = true;
  EXPECT_TRUE(Check(longer + "cde"));
  EXPECT_EQ(tokens.Param2, std::string(4095 - 7, 'B') + "C\\");
}

TEST_F(ScriptLineTest, CdChangesTheCurrentFolderRelativeToAnEarlierCd) {
  std::filesystem::create_directories(drives.Src() / "BASE" / "SUB" / "INNER");
  std::filesystem::create_directories(drives.Dst() / "SUB");

  EXPECT_TRUE(Check("cd s:\\base"));
  EXPECT_TRUE(Check("cd sub"));    // S:\BASE\SUB
  EXPECT_TRUE(Check("CD INNER"));  // only S:\BASE\SUB holds it
  EXPECT_TRUE(Check("CD D:\\"));
  EXPECT_TRUE(Check("cd [sub]"));   // now D:\SUB
  EXPECT_FALSE(Check("CD INNER"));  // D:\SUB has none
  EXPECT_TRUE(host.boxes.size() == 1u);
  EXPECT_EQ(sjis::UpperCase(fs.GetCurrentDir()).rfind("D:\\SUB", 0), 0u) << fs.GetCurrentDir();
}

TEST_F(ScriptLineTest, CdRefusalsLeaveTheCurrentFolder) {
  std::filesystem::create_directories(drives.Src() / "BASE");
  TempDrives::Write(drives.Src() / "FILE.TXT", "x");
  ASSERT_TRUE(Check("CD S:\\BASE"));
  const std::string before = fs.GetCurrentDir();

  for (const char* line : {"CD S:\\NOWHERE", "CD S:\\FILE.TXT", "CD Q:\\", "CD [S:\\BA SE]"}) {
    s.state.ScriptOk = true;
    EXPECT_FALSE(Check(line)) << line;
    EXPECT_FALSE(s.state.ScriptOk);
    EXPECT_EQ(fs.GetCurrentDir(), before) << line;
  }
  ASSERT_EQ(host.boxes.size(), 4u);
  EXPECT_EQ(sjis::Utf8ForDisplay(host.boxes[1].text), "5行目:　ﾊﾟﾗﾒｰﾀ-(S:\\FILE.TXT)が違います");
  EXPECT_EQ(sjis::Utf8ForDisplay(host.boxes[3].text), "5行目:　ﾊﾟﾗﾒｰﾀ-(S:\\BA SE)が違います");
}

TEST_F(ScriptLineTest, NothingOfALineSurvivesIntoTheNext) {
  Check("COPY A B");
  Check("REM");
  EXPECT_EQ(tokens.TokenCount, 1);
  EXPECT_EQ(tokens.Param1, "");
  EXPECT_EQ(tokens.Param2, "");
  EXPECT_EQ(s.state.ScriptLine, "REM");
}

}  // namespace
}  // namespace sumbra

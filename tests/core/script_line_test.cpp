/*
 * Feeds single script lines to ScriptLineCheck and compares what comes back: the tokens, the
 * command code, the upper-cased line and ScriptOk in the session state, and the message box that a
 * refused line raises. A parameterised table covers splitting, classification and parameter
 * counts, and the plain tests after it cover exact message bytes, line numbers, the length limit
 * and CD. Checking a CD line really changes the current folder of the file system. gtest builds a
 * new fixture for each test, but within one test ScriptOk, the boxes and the current folder carry
 * over from call to call.
 */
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
  // The order of these members matters: the backend is built from the drives, fs refers to the
  // backend, and the session is built from fs and host. Destruction runs in reverse, so the
  // session goes first and the drives last.
  TempDrives drives;
  std::unique_ptr<platform::DosFs> fs_backend = platform::MakeHostFs(drives.Drives());
  platform::DosFs& fs = *fs_backend;
  TestHost host;
  Session s{fs, host};

  // Line index 4, so messages say line 5.
  bool Check(std::string_view line) { return ScriptLineCheck(s, 4, line, tokens); }

  // The same object is handed to successive checks in one test, so ScriptLineCheck has to
  // overwrite all of it, not just the fields the new line fills.
  ScriptLineTokens tokens;
};

struct TokenCase {
  // Bytes outside ASCII are written as \x escapes. An \x escape swallows all the hex digits that
  // follow it, so a literal is split where the next character is one, as in "\x83\x61" "a".
  const char* line;  // CP932
  // Counts the command word and the tokens beyond the two that are kept: "rem copy a b c d" gives
  // 6, although just COPY and A are stored as parameters.
  int count;
  const char* word;
  // Brackets group text with spaces and are dropped: [C:\MY DATA] becomes C:\MY DATA. An opening
  // bracket counts only at the start of a token, so A[1] stays whole, and without a closing one
  // the rest of the line is taken: "COPY [A B" has the single parameter "A B".
  const char* param1;
  const char* param2;
  CommandCode code;
  const char* message;  // UTF-8; nullptr when the line passes
};

// gtest finds this overload by argument-dependent lookup and uses it in failure output. The
// conversion is needed because the raw CP932 bytes would not be readable there.
void PrintTo(const TokenCase& c, std::ostream* os) { *os << sjis::Utf8ForDisplay(c.line); }

class ScriptLineTokenTest : public ScriptLineTest,
                            public ::testing::WithParamInterface<TokenCase> {};

// The tokens and the code are compared for refused lines too, so a failed count check must still
// leave them filled in.
TEST_P(ScriptLineTokenTest, SplitsClassifiesAndChecks) {
  const TokenCase& c = GetParam();
  bool ok = Check(c.line);

  EXPECT_EQ(tokens.TokenCount, c.count);
  EXPECT_EQ(tokens.CommandWord, c.word);
  EXPECT_EQ(tokens.Param1, c.param1);
  EXPECT_EQ(tokens.Param2, c.param2);
  EXPECT_EQ(tokens.Code, c.code);
  // The stored line keeps its spaces and brackets and differs from the input just in case.
  // UpperCase works on whole Shift-JIS characters; a bytewise version would turn the trail byte
  // 0x61 of ヂ into 0x41, which is another character.
  EXPECT_EQ(s.state.ScriptLine, sjis::UpperCase(c.line));
  if (c.message) {
    EXPECT_FALSE(ok);
    EXPECT_FALSE(s.state.ScriptOk);
    // This has to be an ASSERT: the lines below index boxes[0], which does not exist if no box was
    // raised.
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

// The expected counts include the command word: the transfer words with a destination and FILEDATE
// need 3, while DEL, MD and RD need 2. REM, PAUSE, END and blank lines pass with any count. The
// word is judged before the count, and an empty parameter is refused as a wrong count except for
// FILEDATE's second. A closing bracket ends its token even when no space follows, so "[COPY]A B"
// gives COPY, A and B, and in "[A [B]" the inner opening bracket is ordinary text.
INSTANTIATE_TEST_SUITE_P(
    Lines, ScriptLineTokenTest,
    ::testing::Values(
        TokenCase{.line = "copy c:\\data\\*.txt d:\\backup",
                  .count = 3,
                  .word = "COPY",
                  .param1 = "C:\\DATA\\*.TXT",
                  .param2 = "D:\\BACKUP\\",
                  .code = CommandCode::Copy,
                  .message = nullptr},
        TokenCase{.line = "   XCOPY   [C:\\MY DATA]    [D:\\OLD FILES\\]   ",
                  .count = 3,
                  .word = "XCOPY",
                  .param1 = "C:\\MY DATA",
                  .param2 = "D:\\OLD FILES\\",
                  .code = CommandCode::XCopy,
                  .message = nullptr},
        TokenCase{.line = "DEL C:\\TEMP\\*.BAK",
                  .count = 2,
                  .word = "DEL",
                  .param1 = "C:\\TEMP\\*.BAK",
                  .param2 = "",
                  .code = CommandCode::Del,
                  .message = nullptr},
        TokenCase{.line = "MD D:\\NEW DIR",
                  .count = 3,
                  .word = "MD",
                  .param1 = "D:\\NEW",
                  .param2 = "DIR",
                  .code = CommandCode::Md,
                  .message = "5行目: (MD D:\\NEW DIR)　ﾊﾟﾗﾒｰﾀ-数が違います"},
        TokenCase{.line = "MD [D:\\NEW DIR]",
                  .count = 2,
                  .word = "MD",
                  .param1 = "D:\\NEW DIR",
                  .param2 = "",
                  .code = CommandCode::Md,
                  .message = nullptr},
        TokenCase{.line = "FILEDATE C:\\A.TXT [1998-5-20 10:30]",
                  .count = 3,
                  .word = "FILEDATE",
                  .param1 = "C:\\A.TXT",
                  .param2 = "1998-5-20 10:30",
                  .code = CommandCode::FileDate,
                  .message = nullptr},
        TokenCase{.line = "KOPY A B",
                  .count = 3,
                  .word = "KOPY",
                  .param1 = "A",
                  .param2 = "B",
                  .code = kBad,
                  .message = "5行目:　ｺﾏﾝﾄﾞ (KOPY) が違います"},
        // The unrecognised word is reported even when the count is wrong as well.
        TokenCase{.line = "kopy a b c d",
                  .count = 5,
                  .word = "KOPY",
                  .param1 = "A",
                  .param2 = "B",
                  .code = kBad,
                  .message = "5行目:　ｺﾏﾝﾄﾞ (KOPY) が違います"},
        TokenCase{.line = "[COPY]A B",
                  .count = 3,
                  .word = "COPY",
                  .param1 = "A",
                  .param2 = "B\\",
                  .code = CommandCode::Copy,
                  .message = nullptr},
        TokenCase{.line = "COPY A[1] B",
                  .count = 3,
                  .word = "COPY",
                  .param1 = "A[1]",
                  .param2 = "B\\",
                  .code = CommandCode::Copy,
                  .message = nullptr},
        TokenCase{.line = "COPY [A [B] C",
                  .count = 3,
                  .word = "COPY",
                  .param1 = "A [B",
                  .param2 = "C\\",
                  .code = CommandCode::Copy,
                  .message = nullptr},
        TokenCase{.line = "COPY [A B",
                  .count = 2,
                  .word = "COPY",
                  .param1 = "A B",
                  .param2 = "",
                  .code = CommandCode::Copy,
                  .message = "5行目: (COPY [A B)　ﾊﾟﾗﾒｰﾀ-数が違います"},
        TokenCase{.line = "COPY A B C",
                  .count = 4,
                  .word = "COPY",
                  .param1 = "A",
                  .param2 = "B",
                  .code = CommandCode::Copy,
                  .message = "5行目: (COPY A B C)　ﾊﾟﾗﾒｰﾀ-数が違います"},
        TokenCase{.line = "cd",
                  .count = 1,
                  .word = "CD",
                  .param1 = "",
                  .param2 = "",
                  .code = CommandCode::Cd,
                  .message = "5行目: (CD)　ﾊﾟﾗﾒｰﾀ-数が違います"},
        TokenCase{.line = "rem copy a b c d",
                  .count = 6,
                  .word = "REM",
                  .param1 = "COPY",
                  .param2 = "A",
                  .code = kNone,
                  .message = nullptr},
        TokenCase{.line = "PAUSE NOW",
                  .count = 2,
                  .word = "PAUSE",
                  .param1 = "NOW",
                  .param2 = "",
                  .code = kNone,
                  .message = nullptr},
        TokenCase{.line = "End of it",
                  .count = 3,
                  .word = "END",
                  .param1 = "OF",
                  .param2 = "IT",
                  .code = kNone,
                  .message = nullptr},
        TokenCase{.line = "",
                  .count = 0,
                  .word = "",
                  .param1 = "",
                  .param2 = "",
                  .code = kNone,
                  .message = nullptr},
        TokenCase{.line = "      ",
                  .count = 0,
                  .word = "",
                  .param1 = "",
                  .param2 = "",
                  .code = kNone,
                  .message = nullptr},
        // The tab is an ordinary byte, never a separator.
        TokenCase{.line = "COPY\tA B",
                  .count = 2,
                  .word = "COPY\tA",
                  .param1 = "B",
                  .param2 = "",
                  .code = kBad,
                  .message = "5行目:　ｺﾏﾝﾄﾞ (COPY\tA) が違います"},
        TokenCase{.line = "[] A",
                  .count = 2,
                  .word = "",
                  .param1 = "A",
                  .param2 = "",
                  .code = kBad,
                  .message = "5行目:　ｺﾏﾝﾄﾞ () が違います"},
        // An empty bracketed source or destination is refused rather than read as the root
        // of the current drive.
        TokenCase{.line = "COPY A []",
                  .count = 3,
                  .word = "COPY",
                  .param1 = "A",
                  .param2 = "",
                  .code = CommandCode::Copy,
                  .message = "5行目: (COPY A [])　ﾊﾟﾗﾒｰﾀ-数が違います"},
        TokenCase{.line = "COPY A [",
                  .count = 3,
                  .word = "COPY",
                  .param1 = "A",
                  .param2 = "",
                  .code = CommandCode::Copy,
                  .message = "5行目: (COPY A [)　ﾊﾟﾗﾒｰﾀ-数が違います"},
        TokenCase{.line = "DEL []",
                  .count = 2,
                  .word = "DEL",
                  .param1 = "",
                  .param2 = "",
                  .code = CommandCode::Del,
                  .message = "5行目: (DEL [])　ﾊﾟﾗﾒｰﾀ-数が違います"},
        // FILEDATE's second parameter is a date, not a folder: empty is left to the date check.
        TokenCase{.line = "FILEDATE A []",
                  .count = 3,
                  .word = "FILEDATE",
                  .param1 = "A",
                  .param2 = "",
                  .code = CommandCode::FileDate,
                  .message = nullptr},
        // ヂ is 0x83 0x61: its trail byte stays a lower-case letter.
        TokenCase{.line = "copy s:\\\x83\x61"
                          "a d:\\",
                  .count = 3,
                  .word = "COPY",
                  .param1 = "S:\\\x83\x61"
                            "A",
                  .param2 = "D:\\",
                  .code = CommandCode::Copy,
                  .message = nullptr},
        // ゾ is 0x83 0x5D: its trail byte closes the bracket, and "X]" is a token of its own.
        TokenCase{.line = "MD [S:\\\x83\x5DX]",
                  .count = 3,
                  .word = "MD",
                  .param1 = "S:\\\x83",
                  .param2 = "X]",
                  .code = CommandCode::Md,
                  .message = "5行目: (MD [S:\\ゾX])　ﾊﾟﾗﾒｰﾀ-数が違います"},
        // A bracket closed by ゾ's trail byte at the end of the line leaves half a character:
        // with its backslash the destination would be D:\ソ, one folder up; refused instead.
        TokenCase{.line = "COPY S:\\*.TXT [D:\\\x83\x5D",
                  .count = 3,
                  .word = "COPY",
                  .param1 = "S:\\*.TXT",
                  .param2 = "D:\\\x83",
                  .code = CommandCode::Copy,
                  .message = "5行目: (COPY S:\\*.TXT [D:\\ゾ)　ﾊﾟﾗﾒｰﾀ-数が違います"},
        TokenCase{.line = "DEL [S:\\\x83\x5D",
                  .count = 2,
                  .word = "DEL",
                  .param1 = "S:\\\x83",
                  .param2 = "",
                  .code = CommandCode::Del,
                  .message = "5行目: (DEL [S:\\ゾ)　ﾊﾟﾗﾒｰﾀ-数が違います"},
        // 表 is 0x95 0x5C: a destination named 表 is that folder, so it gets its backslash.
        TokenCase{.line = "COPY A D:\\\x95\x5C",
                  .count = 3,
                  .word = "COPY",
                  .param1 = "A",
                  .param2 = "D:\\\x95\x5C\\",
                  .code = CommandCode::Copy,
                  .message = nullptr},
        TokenCase{.line = "COPY A D:\\\x95\x5C\\",
                  .count = 3,
                  .word = "COPY",
                  .param1 = "A",
                  .param2 = "D:\\\x95\x5C\\",
                  .code = CommandCode::Copy,
                  .message = nullptr},
        TokenCase{.line = "Replace a b",
                  .count = 3,
                  .word = "REPLACE",
                  .param1 = "A",
                  .param2 = "B\\",
                  .code = CommandCode::Replace,
                  .message = nullptr},
        TokenCase{.line = "add a b\\",
                  .count = 3,
                  .word = "ADD",
                  .param1 = "A",
                  .param2 = "B\\",
                  .code = CommandCode::Add,
                  .message = nullptr},
        TokenCase{.line = "move a b",
                  .count = 3,
                  .word = "MOVE",
                  .param1 = "A",
                  .param2 = "B\\",
                  .code = CommandCode::Move,
                  .message = nullptr},
        TokenCase{.line = "rd a",
                  .count = 2,
                  .word = "RD",
                  .param1 = "A",
                  .param2 = "",
                  .code = CommandCode::Rd,
                  .message = nullptr}));

// The table above compares messages after conversion to UTF-8; here the raw bytes count. The three
// kinds of message place their spaces differently: after the colon the count message has an
// ordinary 0x20, while the other two have the full-width 0x81 0x40.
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
    // Without this, boxes[0] would still be the message of the previous case.
    host.boxes.clear();
    s.state.ScriptOk = true;
    EXPECT_FALSE(Check(c.line));
    ASSERT_EQ(host.boxes.size(), 1u) << c.line;
    EXPECT_EQ(host.boxes[0].text, c.expected) << c.line;
  }
}

// The digits are followed at once by 0x8D, the first byte of 行, so index 1233 must print as plain
// 1234 with no separator or padding. The second box also shows that a line is still reported when
// an earlier one has already failed.
TEST_F(ScriptLineTest, LineNumberIsIndexPlusOne) {
  ScriptLineCheck(s, 0, "KOPY", tokens);
  ScriptLineCheck(s, 1233, "KOPY", tokens);
  ASSERT_EQ(host.boxes.size(), 2u);
  EXPECT_EQ(host.boxes[0].text.substr(0, 2), "1\x8d");
  EXPECT_EQ(host.boxes[1].text.substr(0, 5), "1234\x8d");
}

// The padded line is exactly 4096 bytes, which puts the appended B at byte 4097. The check then
// sees COPY with one parameter and refuses the count.
TEST_F(ScriptLineTest, BytesPast4096AreNotSeen) {
  std::string line = "COPY A";
  line.resize(4096, ' ');
  EXPECT_FALSE(Check(line + "B"));  // the destination lies past the limit
  EXPECT_EQ(tokens.TokenCount, 2);
  EXPECT_EQ(s.state.ScriptLine.size(), 4096u);

  std::string longer = "COPY A ";
  // "COPY A " takes 7 bytes and the b's fill up to 4095, so the c is the last byte read and "de"
  // is cut off. The destination is 4088 B's and a C, and the backslash is still added after the
  // cut.
  longer.resize(4095, 'b');
  host.boxes.clear();
  s.state.ScriptOk = true;
  EXPECT_TRUE(Check(longer + "cde"));
  EXPECT_EQ(tokens.Param2, std::string(4095 - 7, 'B') + "C\\");
}

// SUB exists on both drives but INNER only below S:, so whether CD INNER succeeds tells which SUB
// the relative names were resolved against.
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
  // rfind with position 0 is a prefix test, so the case of the returned path and a trailing
  // backslash do not matter.
  EXPECT_EQ(sjis::UpperCase(fs.GetCurrentDir()).rfind("D:\\SUB", 0), 0u) << fs.GetCurrentDir();
}

// The four lines name a missing folder, a file, the drive Q: and a bracketed name with a space.
// Each must fail without moving away from S:\BASE.
TEST_F(ScriptLineTest, CdRefusalsLeaveTheCurrentFolder) {
  std::filesystem::create_directories(drives.Src() / "BASE");
  TempDrives::Write(drives.Src() / "FILE.TXT", "x");
  ASSERT_TRUE(Check("CD S:\\BASE"));
  const std::string before = fs.GetCurrentDir();

  for (const char* line : {"CD S:\\NOWHERE", "CD S:\\FILE.TXT", "CD Q:\\", "CD [S:\\BA SE]"}) {
    // Set back for each line, so that the check below proves this line cleared it and not the one
    // before.
    s.state.ScriptOk = true;
    EXPECT_FALSE(Check(line)) << line;
    EXPECT_FALSE(s.state.ScriptOk);
    EXPECT_EQ(fs.GetCurrentDir(), before) << line;
  }
  // The boxes pile up over the loop, one for each line, so index 1 belongs to FILE.TXT and index 3
  // to the bracketed name, which the message shows without its brackets.
  ASSERT_EQ(host.boxes.size(), 4u);
  EXPECT_EQ(sjis::Utf8ForDisplay(host.boxes[1].text), "5行目:　ﾊﾟﾗﾒｰﾀ-(S:\\FILE.TXT)が違います");
  EXPECT_EQ(sjis::Utf8ForDisplay(host.boxes[3].text), "5行目:　ﾊﾟﾗﾒｰﾀ-(S:\\BA SE)が違います");
}

// COPY A B leaves three tokens and two parameters in the shared object. REM has one token, so both
// parameters must come back empty.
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

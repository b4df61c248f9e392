// How a DOS path is taken apart before anything touches the disk.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/dos_path.h"

namespace sumbra::platform {
namespace {

// Each row hands one text to ParseDosPath along with a fixed current folder, then checks either
// the normalised full path or the errno of the refusal. Two tests beside the table cover the
// length limit and the check on single host names. They work on strings alone and set up no drive
// or file.
struct PathCase {
  const char* text;
  const char* full;  // nullptr: refused
  // Read only when full is nullptr, so rows that expect success leave it at 0.
  int error = 0;
};

class DosPathParse : public ::testing::TestWithParam<PathCase> {};

// The current folder is S:\BASE\SUB, so "S:X" becomes S:\BASE\SUB\X, while "D:" names another
// drive and gives its root.
TEST_P(DosPathParse, NormalisesAgainstTheCurrentFolderOrRefuses) {
  const DosPath current{'S', {"BASE", "SUB"}};
  DosPathResult result = ParseDosPath(GetParam().text, current);
  if (GetParam().full == nullptr) {
    EXPECT_FALSE(result.ok) << result.path.Text();
    EXPECT_EQ(result.error, GetParam().error);
  } else {
    ASSERT_TRUE(result.ok) << result.reason;
    EXPECT_EQ(result.path.Text(), GetParam().full);
  }
}

// Climbing above the root stops there: four ".." from two folders deep still give S:\X. The drive
// letter is upper-cased but names keep their case. Trailing dots and spaces fall away, yet a name
// of three dots is refused.
INSTANTIATE_TEST_SUITE_P(
    Paths, DosPathParse,
    ::testing::Values(PathCase{"D:\\A\\B.TXT", "D:\\A\\B.TXT"}, PathCase{"d:\\a", "D:\\a"},
                      PathCase{"D:\\", "D:\\"}, PathCase{"D:", "D:\\"},
                      PathCase{"S:", "S:\\BASE\\SUB"}, PathCase{"S:X", "S:\\BASE\\SUB\\X"},
                      PathCase{"X.TXT", "S:\\BASE\\SUB\\X.TXT"}, PathCase{"\\X.TXT", "S:\\X.TXT"},
                      PathCase{"..\\X", "S:\\BASE\\X"}, PathCase{"..\\..\\..\\..\\X", "S:\\X"},
                      PathCase{".", "S:\\BASE\\SUB"}, PathCase{"D:\\A\\\\B\\", "D:\\A\\B"},
                      PathCase{"D:/A/./B", "D:\\A\\B"}, PathCase{"D:\\A.\\B. . ", "D:\\A\\B"},
                      // 表 and ソ end in 0x5C, ポ in 0x7C: trail bytes, not separators or pipes.
                      PathCase{"D:\\\x95\x5C\\\x83\x5C", "D:\\\x95\x5C\\\x83\x5C"},
                      PathCase{"D:\\\x83\x7C.TXT", "D:\\\x83\x7C.TXT"},
                      PathCase{"D:\\A*", nullptr, EINVAL}, PathCase{"D:\\A?", nullptr, EINVAL},
                      PathCase{"D:\\A:B", nullptr, EINVAL}, PathCase{"D:\\A\x01", nullptr, EINVAL},
                      PathCase{"D:\\...\\X", nullptr, EINVAL},
                      PathCase{"D:\\\x95", nullptr, EINVAL},  // a lead byte with no trail byte
                      PathCase{"\\\\SERVER\\SHARE", nullptr, EINVAL},
                      PathCase{"", nullptr, ENOENT}));

TEST(DosPathLength, RefusesTheTextOrTheFullPathOver260Bytes) {
  const DosPath root{'S', {}};
  // 3 bytes of "S:\" and 257 of name make exactly 260, the longest accepted; one more N is
  // refused.
  std::string at_limit = "S:\\" + std::string(257, 'N');
  EXPECT_TRUE(ParseDosPath(at_limit, root).ok);
  EXPECT_EQ(ParseDosPath(at_limit + "N", root).error, ENAMETOOLONG);
  // Folded away to a short path, but too long as given: refused all the same, never cut.
  EXPECT_EQ(ParseDosPath("S:\\" + std::string(300, 'A') + "\\..\\B", root).error, ENAMETOOLONG);
  // The given text is short here, so it is the joined path that meets the limit: 57 bytes of name
  // make 261.
  const DosPath deep{'S', {std::string(200, 'D')}};
  EXPECT_TRUE(ParseDosPath(std::string(56, 'N'), deep).ok);  // S:\ + 200 + \ + 56 = 260
  EXPECT_EQ(ParseDosPath(std::string(57, 'N'), deep).error, ENAMETOOLONG);
}

TEST(DosPathNames, TellsWhichHostNamesADosPathCanHold) {
  for (const char* name : {"A.TXT", ".profile", "a b", "\x95\x5C", "~$x"}) {
    EXPECT_TRUE(IsExpressibleName(name)) << name;
  }
  // "a." and "a " are refused because parsing drops the trailing dot or space, so such a path
  // would reach "a" instead.
  for (const char* name :
       {"", ".", "..", "...", "a.", "a ", "a:b", "a\\b", "a|b", "a\tb", "\x95"}) {
    EXPECT_FALSE(IsExpressibleName(name)) << name;
  }
}

}  // namespace
}  // namespace sumbra::platform

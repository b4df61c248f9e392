#include "platform/wildcard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sjis.h"
#include "support/cp932_text.h"

namespace sumbra::wildcard {
namespace {

using testing::ToCp932;

// The names every mask of the table is tried against, in column order.
const std::vector<std::string> kNames = {"README", "readme.txt", "a.b.txt", "a.txtx",
                                         "abc",    "ab",         "a.c",     ".profile"};

struct MaskRow {
  const char* mask;
  const char* expected;  // one letter per name of kNames: Y matches, . does not
};

class WildcardTable : public ::testing::TestWithParam<MaskRow> {};

TEST_P(WildcardTable, MatchesAsAnNtSearchDoes) {
  const MaskRow& row = GetParam();
  ASSERT_EQ(std::string(row.expected).size(), kNames.size());
  std::string got;
  for (const std::string& name : kNames) got += Matches(row.mask, name) ? 'Y' : '.';
  EXPECT_EQ(got, row.expected) << "mask " << row.mask;
}

INSTANTIATE_TEST_SUITE_P(
    Masks, WildcardTable,
    ::testing::Values(MaskRow{"*", "YYYYYYYY"}, MaskRow{"*.*", "YYYYYYYY"},
                      MaskRow{"*.", "Y...YY.."}, MaskRow{"*.TXT", ".YY....."},
                      MaskRow{"A?C", "....Y..."}, MaskRow{"???", "....YY.."},
                      MaskRow{"*.?", "Y...YYY."}, MaskRow{"README.*", "YY......"},
                      // The rewrite steps that the basic rows do not reach.
                      MaskRow{"*.*.", "YYYYYYYY"},    // normalised to *.* before anything else
                      MaskRow{"*.TXT.", ".YY....."},  // a trailing dot alone changes nothing
                      MaskRow{"A*.*", "..YYYYY."},    // A<"*: anything starting with A
                      MaskRow{"A*", "..YYYYY."},
                      MaskRow{"A*.", "....YY.."},  // final * before the stripped dot
                      MaskRow{"*C", "....Y.Y."},
                      MaskRow{"?.*", "..YY..YY"},  // ? matches nothing at the dot of .profile
                      MaskRow{".*", ".......Y"},   // "*: the dot, then anything
                      MaskRow{"*.TXT?", ".YYY...."}, MaskRow{"*.TXT*", ".YYY...."},
                      MaskRow{"readme.TXT", ".Y......"}, MaskRow{"README", "Y......."}));

// Double-byte names: a mask character is a whole character, so '?' takes both bytes of 表
// and a trail byte never matches a mask letter or stands in for a backslash.
struct NameRow {
  const char* mask_utf8;
  const char* name_utf8;
  bool matches;
};

class WildcardDoubleByte : public ::testing::TestWithParam<NameRow> {};

TEST_P(WildcardDoubleByte, TreatsACharacterAsOneUnit) {
  const NameRow& row = GetParam();
  std::string mask = ToCp932(row.mask_utf8);
  std::string name = ToCp932(row.name_utf8);
  EXPECT_EQ(Matches(mask, name), row.matches) << row.mask_utf8 << " against " << row.name_utf8;
}

INSTANTIATE_TEST_SUITE_P(
    Names, WildcardDoubleByte,
    ::testing::Values(
        NameRow{"?", "表", true},   // one character of two bytes
        NameRow{"??", "表", true},  // a final ? may match nothing
        NameRow{"?A", "ヂA", true}, NameRow{"?", "ヂA", false}, NameRow{"表.TXT", "表.txt", true},
        NameRow{"表*", "表示.TXT", true}, NameRow{"*示.TXT", "表示.txt", true},
        NameRow{"*\\.TXT", "表.TXT", false},  // 表's trail byte is 0x5C, not a backslash
        NameRow{"*A.TXT", "ヂ.TXT", false},   // ヂ's trail byte is 'a', not a letter
        NameRow{"*a.TXT", "ヂ.TXT", false}, NameRow{"ヂ*", "ヂ.TXT", true},
        NameRow{"ア*", "ヂ.TXT", false},  // ア is 0x83 0x41: upper-casing must not merge them
        NameRow{"ソ?", "ソｱ", true},      // half-width kana is one byte
        NameRow{"*.ﾃｷｽﾄ", "表.ﾃｷｽﾄ", true}, NameRow{"??", "ソソ", true}));

TEST(WildcardPattern, PreparedPatternAgreesAndKnowsTheCatchAll) {
  Pattern all("*.*");
  Pattern no_extension("*.");
  EXPECT_TRUE(all.MatchesEverything());
  EXPECT_TRUE(Pattern("*").MatchesEverything());
  EXPECT_FALSE(no_extension.MatchesEverything());
  EXPECT_FALSE(Pattern("*.TXT").MatchesEverything());
  for (const std::string& name : kNames) {
    EXPECT_EQ(no_extension.Matches(name), Matches("*.", name)) << name;
  }
}

TEST(WildcardPattern, ManyStarsStayCheapOnALongName) {
  // A backtracking matcher takes exponential time here; the table walk does not.
  std::string name(250, 'A');
  EXPECT_FALSE(Matches("*A*A*A*A*A*A*A*A*A*A*A*A*B", name));
  EXPECT_TRUE(Matches("*A*A*A*A*A*A*A*A*A*A*A*A*", name));
}

}  // namespace
}  // namespace sumbra::wildcard

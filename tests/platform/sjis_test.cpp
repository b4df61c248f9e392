#include "platform/sjis.h"

#include <gtest/gtest.h>

namespace sumbra::sjis {
namespace {

TEST(SjisUpperCase, StepsOverTrailBytes) {
  // ヂ is 0x83 0x61: its trail byte is 'a' and must stay.
  EXPECT_EQ(UpperCase("\x83\x61" "abc"), "\x83\x61" "ABC");
  EXPECT_EQ(UpperCase("readme.txt"), "README.TXT");
  // Half-width kana 0xB1 is a single byte and stays.
  EXPECT_EQ(UpperCase("\xB1z"), "\xB1Z");
}

}  // namespace
}  // namespace sumbra::sjis

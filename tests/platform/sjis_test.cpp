#include "platform/sjis.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/sjis_convert.h"

namespace sumbra::sjis {
namespace {

TEST(SjisUpperCase, StepsOverTrailBytes) {
  // ヂ is 0x83 0x61: its trail byte is 'a' and must stay.
  EXPECT_EQ(UpperCase("\x83\x61"
                      "abc"),
            "\x83\x61"
            "ABC");
  EXPECT_EQ(UpperCase("readme.txt"), "README.TXT");
  // Half-width kana 0xB1 is a single byte and stays.
  EXPECT_EQ(UpperCase("\xB1z"), "\xB1Z");
}

struct TextRow {
  const char* in;
  const char* out;
};

class SjisUpperCaseTable : public ::testing::TestWithParam<TextRow> {};

TEST_P(SjisUpperCaseTable, ChangesOnlyAToZOutsideDoubleByteCharacters) {
  EXPECT_EQ(UpperCase(GetParam().in), GetParam().out) << Utf8ForDisplay(GetParam().in);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SjisUpperCaseTable,
    ::testing::Values(TextRow{"", ""}, TextRow{"az@[`{", "AZ@[`{"},  // the neighbours of a-z stay
                      TextRow{"\x83\x61\x83\x7A",
                              "\x83\x61\x83\x7A"},  // ヂ ホ: trail bytes 'a' and 'z'
                      TextRow{"a\x83\x61"
                              "b",
                              "A\x83\x61"
                              "B"},
                      TextRow{"\x95\x5C"
                              "a",
                              "\x95\x5C"
                              "A"},                       // 表: trail byte is a backslash
                      TextRow{"\x82\x81", "\x82\x81"},    // full-width ａ is not folded
                      TextRow{"\xB1\xDFq", "\xB1\xDFQ"},  // half-width kana are single bytes
                      TextRow{"\xE0\x61"
                              "a",
                              "\xE0\x61"
                              "A"},                 // lead bytes of the upper range too
                      TextRow{"ab\x83", "AB\x83"},  // a lone lead byte at the end
                      TextRow{"\x80"
                              "a\xA0"
                              "b\xFD"
                              "c",
                              "\x80"
                              "A\xA0"
                              "B\xFD"
                              "C"}));  // not lead bytes

struct SplitRow {
  const char* path;
  const char* folder;
  const char* name;
};

class SjisSplitTable : public ::testing::TestWithParam<SplitRow> {};

TEST_P(SjisSplitTable, SplitsAtTheLastSeparatorThatIsNoTrailByte) {
  const SplitRow& row = GetParam();
  EXPECT_EQ(FolderPart(row.path), row.folder) << Utf8ForDisplay(row.path);
  EXPECT_EQ(NamePart(row.path), row.name) << Utf8ForDisplay(row.path);
  EXPECT_EQ(SplitPosition(row.path), std::string(row.folder).size());
}

INSTANTIATE_TEST_SUITE_P(
    Paths, SjisSplitTable,
    ::testing::Values(
        SplitRow{"C:\\DATA\\A.TXT", "C:\\DATA\\", "A.TXT"}, SplitRow{"C:A.TXT", "C:", "A.TXT"},
        SplitRow{"A.TXT", "", "A.TXT"}, SplitRow{"", "", ""},
        SplitRow{"C:\\DATA\\", "C:\\DATA\\", ""}, SplitRow{"\\\\", "\\\\", ""},
        // 表 (0x95 0x5C) and ソ (0x83 0x5C) end in a backslash byte that is not a separator.
        SplitRow{"C:\\\x95\x5C", "C:\\", "\x95\x5C"},
        SplitRow{"C:\\\x83\x5C\\\x83\x5C.TXT", "C:\\\x83\x5C\\", "\x83\x5C.TXT"},
        SplitRow{"\x95\x5C\x83\x5C", "", "\x95\x5C\x83\x5C"},
        SplitRow{"\xB1\\X", "\xB1\\", "X"},         // after half-width kana it is a separator
        SplitRow{"D:\\A\\\x95", "D:\\A\\", "\x95"}  // a lone lead byte at the end
        ));

struct OrderRow {
  const char* a;
  const char* b;
  int expected;
};

class SjisOrderTable : public ::testing::TestWithParam<OrderRow> {};

TEST_P(SjisOrderTable, ComparesUnsignedBytesShorterFirst) {
  const OrderRow& row = GetParam();
  EXPECT_EQ(Compare(row.a, row.b), row.expected)
      << Utf8ForDisplay(row.a) << " / " << Utf8ForDisplay(row.b);
  EXPECT_EQ(Compare(row.b, row.a), -row.expected);
}

INSTANTIATE_TEST_SUITE_P(Pairs, SjisOrderTable,
                         ::testing::Values(OrderRow{"A", "A", 0}, OrderRow{"", "", 0},
                                           OrderRow{"", "A", -1}, OrderRow{"A", "B", -1},
                                           OrderRow{"A", "AB", -1},          // a prefix first
                                           OrderRow{"AB", "A\x95\x5C", -1},  // 'B' < 0x95
                                           OrderRow{"Z", "\x81\x40", -1},    // above 0x7F is larger
                                           OrderRow{"\xB1", "\x95\x5C", 1},  // 0xB1 > 0x95
                                           OrderRow{"\xFC\xFC", "\x81\x40", 1},
                                           OrderRow{"A.TXT", "A_TXT", -1}  // '.' 0x2E < '_'
                                           ));

struct Cp932Row {
  const char* cp932;
  const char* utf8;
};

class SjisRoundTrip : public ::testing::TestWithParam<Cp932Row> {};

TEST_P(SjisRoundTrip, ConvertsExactlyBothWays) {
  const Cp932Row& row = GetParam();
  EXPECT_EQ(ToUtf8(row.cp932), std::optional<std::string>(row.utf8));
  EXPECT_EQ(FromUtf8(row.utf8), std::optional<std::string>(row.cp932));
}

INSTANTIATE_TEST_SUITE_P(
    Characters, SjisRoundTrip,
    ::testing::Values(Cp932Row{"", ""}, Cp932Row{"C:\\A~B.TXT", "C:\\A~B.TXT"},  // not ¥ or ‾
                      Cp932Row{"\x95\x5C\x83\x5C\x83\x61", "表ソヂ"}, Cp932Row{"\xB1\xDF", "ｱﾟ"},
                      Cp932Row{"\x81\x60", "～"},  // U+FF5E, the one this code has
                      Cp932Row{"\x81\x7C", "－"},  // U+FF0D
                      Cp932Row{"\x87\x40", "①"}, Cp932Row{"\xFA\x40", "ⅰ"},
                      Cp932Row{"\x83\x74\x83\x40\x83\x43\x83\x8B.TXT", "ファイル.TXT"}));

TEST(SjisConversion, TakesAsciiAsTheHostConverterDoes) {
  // Text below 0x80 is taken as it is, without the host's converter: every such byte must be
  // what that converter makes of it, each way, alone and inside a longer text.
  std::string all;
  for (int byte = 0; byte < 0x80; ++byte) {
    const std::string one(1, static_cast<char>(byte));
    all += one;
    EXPECT_EQ(ToUtf8(one), ConvertToUtf8(one)) << byte;
    EXPECT_EQ(FromUtf8(one), ConvertFromUtf8(one)) << byte;
  }
  EXPECT_EQ(ToUtf8(all), ConvertToUtf8(all));
  EXPECT_EQ(FromUtf8(all), ConvertFromUtf8(all));
  // One byte above 0x7F and the whole text goes through the converter.
  EXPECT_EQ(ToUtf8("A\\\x95\x5C~"), std::optional<std::string>("A\\表~"));
  EXPECT_FALSE(ToUtf8("A\x80~").has_value());
}

TEST(SjisConversion, RefusesWhatHasNoExactForm) {
  // Texts whose CP932 form would stand for another text: ¥ would become a backslash and
  // turn a name into a path, the wave dash and minus would come back as their full-width
  // twins, and some characters have no code at all.
  for (const char* utf8 : {"¥100", "a〜b", "−1", "😀", "\xFF", "\xC3"}) {
    EXPECT_FALSE(FromUtf8(utf8).has_value()) << utf8;
  }
  EXPECT_THROW(Cp932("¥"), std::invalid_argument);
  EXPECT_EQ(Cp932("表示"), "\x95\x5C\x8E\xA6");

  // Bytes that are no character, a lead byte with no trail byte after it, and a lead byte
  // followed by a byte that cannot trail.
  for (std::string cp932 :
       {std::string("A\x80"), std::string("\xA0"), std::string("\xFD"), std::string("\xFE"),
        std::string("\xFF"), std::string("AB\x95"), std::string("\x95\x20")}) {
    EXPECT_FALSE(ToUtf8(cp932).has_value()) << Utf8ForDisplay(cp932);
  }
  // A second code for one character (the NEC-selected 0xED40 for what 0xFA5C also is):
  // two spellings must never lead to one file.
  EXPECT_FALSE(ToUtf8("\xED\x40").has_value());
  EXPECT_EQ(ToUtf8("\xFA\x5C"), std::optional<std::string>("纊"));
}

TEST(SjisConversion, DisplayShowsBadBytesAsHex) {
  EXPECT_EQ(Utf8ForDisplay("\x80"
                           "A\x95\x5C"),
            "\\x80A表");
  EXPECT_EQ(Utf8ForDisplay("OK\x95"), "OK\\x95");
}

}  // namespace
}  // namespace sumbra::sjis

/*
 * Checks how SplitScriptLines cuts text into lines: CR LF, LF and a lone CR each end one, and an
 * end at the very last opens no further line. "A\r\n\nB\rC" gives A, an empty line, B and C,
 * because the second LF ends a line of its own.
 */
#include "script/script_text.h"

#include <gtest/gtest.h>

namespace sumbra {
namespace {

struct SplitRow {
  const char* name;
  std::string text;
  std::vector<std::string> lines;
};

class SplitScriptLinesTest : public ::testing::TestWithParam<SplitRow> {};

TEST_P(SplitScriptLinesTest, GivesTheLinesWithoutTheirEnds) {
  EXPECT_EQ(SplitScriptLines(GetParam().text), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitScriptLinesTest,
    ::testing::Values(
        SplitRow{"Empty", "", {}}, SplitRow{"CrLf", "A\r\nB\r\n", {"A", "B"}},
        SplitRow{"Lf", "A\nB", {"A", "B"}}, SplitRow{"LoneCr", "A\rB\r", {"A", "B"}},
        SplitRow{"Mixed", "A\r\n\nB\rC", {"A", "", "B", "C"}},
        SplitRow{"EmptyLinesKept", "\r\n\r\n", {"", ""}},
        // 表 is 0x95 0x5C and ソ 0x83 0x5C: trail bytes are never line ends.
        SplitRow{"TrailBytes", "CD \x95\x5C\r\nMD \x83\x5C", {"CD \x95\x5C", "MD \x83\x5C"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sumbra

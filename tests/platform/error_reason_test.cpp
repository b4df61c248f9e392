// The reason after a failure message: the program's own words for the causes people meet,
// the system's untranslated text for the rest, always as CP932.
#include "platform/error_reason.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/sjis.h"
#include "support/cp932_text.h"

namespace sumbra::testing {
namespace {

// Each row gives an errno value and the wording expected for it, kept as UTF-8 and converted to
// CP932 before it is compared with what ErrorReason returns. A separate test covers a number
// outside the table.
struct ReasonCase {
  const char* name;
  int error;
  const char* words;  // UTF-8
};

class ErrorReasonTest : public ::testing::TestWithParam<ReasonCase> {};

TEST_P(ErrorReasonTest, InTheUsersWords) {
  const ReasonCase& c = GetParam();
  EXPECT_EQ(platform::ErrorReason(c.error), ToCp932(c.words));
}

// Different causes may share one wording: ENOSPC and EDQUOT both report too little space, EACCES
// and EPERM both a refused access. ESPIPE stands for errors without words of their own; its text
// is ASCII, which the conversion to CP932 leaves unchanged.
INSTANTIATE_TEST_SUITE_P(
    Errors, ErrorReasonTest,
    ::testing::Values(ReasonCase{"FullDisk", ENOSPC, "空き容量が足りません"},
                      ReasonCase{"Quota", EDQUOT, "空き容量が足りません"},
                      ReasonCase{"ReadOnlyFileSystem", EROFS, "書き込みが禁止されています"},
                      ReasonCase{"Refused", EACCES, "アクセスが拒否されました"},
                      ReasonCase{"NotPermitted", EPERM, "アクセスが拒否されました"},
                      ReasonCase{"CaseTwins", ENOTUNIQ,
                                 "名前が大文字・小文字だけ違うファイルがあります"},
                      ReasonCase{"Missing", ENOENT, "ファイルが見つかりません"},
                      ReasonCase{"TooLong", ENAMETOOLONG, "パスが260バイトを超えます"},
                      ReasonCase{"Abandoned", ECANCELED, "中止しました"},
                      ReasonCase{"LinkOutOfTheDrive", EXDEV, "ドライブの外を指すリンクです"},
                      ReasonCase{"SystemText", ESPIPE, "Illegal seek"}),
    [](const auto& info) { return std::string(info.param.name); });

// 99999 is no errno value, so the number itself has to appear in the reason.
TEST(ErrorReason, AnUnknownNumberStillSaysSomething) {
  EXPECT_EQ(platform::ErrorReason(99999), "error 99999");
}

}  // namespace
}  // namespace sumbra::testing

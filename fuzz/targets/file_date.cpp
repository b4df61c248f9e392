// The date-time text of FILEDATE, read as text and set on a real file.
//
// Whatever the text, under every order of the date's numbers a read date names a real day
// and time; spaces in front and the case of the letters change nothing. A date of 1980 to
// 2099 has a packed form that unpacks to the same fields (the second rounded down to even),
// any other date has none, so no packed date out of range ever reaches a file. FILEDATE on
// a real file sets exactly that packed date, leaves the file's date alone when there is no
// packed form, and shows the described message when the text is no date.

#include <sys/stat.h>
#include <sys/time.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "platform/date_text.h"
#include "platform/dos/dos_layer.h"
#include "platform/packed_time.h"
#include "platform/sjis.h"
#include "script/file_date.h"
#include "support/fuzz_check.h"
#include "support/temp_drives.h"
#include "support/test_host.h"

namespace {

using sumbra::fuzz::Check;
namespace date_text = sumbra::date_text;
namespace packed_time = sumbra::packed_time;
using packed_time::DateTimeParts;

constexpr long long kKeptDate = 946652400;  // 2000-01-01 00:00:00 in Japan

struct FileDateRun {
  FileDateRun() {
    // A zone without daylight saving time, so every local time has one host time.
    ::setenv("TZ", "JST-9", 1);
    ::tzset();
    sumbra::testing::TempDrives::Write(drives.Src() / "A.TXT", "x");
  }
  sumbra::testing::TempDrives drives;
  sumbra::platform::DosLayer fs{drives.Drives()};
  sumbra::testing::TestHost host;
  sumbra::Session s{fs, host};
};

FileDateRun& Run() {
  static FileDateRun run;
  return run;
}

int DaysInMonth(int year, int month) {
  if (month == 2) return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 29 : 28;
  return month == 4 || month == 6 || month == 9 || month == 11 ? 30 : 31;
}

bool IsRealDateTime(const DateTimeParts& p) {
  return p.year >= 1 && p.year <= 9999 && p.month >= 1 && p.month <= 12 && p.day >= 1 &&
         p.day <= DaysInMonth(p.year, p.month) && p.hour >= 0 && p.hour <= 23 && p.minute >= 0 &&
         p.minute <= 59 && p.second >= 0 && p.second <= 59;
}

void CheckPacked(const DateTimeParts& parts, std::string_view text) {
  std::optional<std::int32_t> packed = date_text::FileDateOf(parts);
  Check(packed.has_value() == (parts.year >= 1980 && parts.year <= 2099),
        "exactly the years 1980 to 2099 have a file date", text);
  if (!packed) return;
  DateTimeParts expected = parts;
  expected.second -= expected.second % 2;
  Check(packed_time::Unpack(*packed) == expected, "the file date unpacks to the date read", text);
}

const date_text::DateSettings kSettings[] = {
    {'-', ':', "yyyy/m/d", "h:m"},      // what FILEDATE switches to
    {'/', ':', "yyyy/MM/dd", "H:mm"},   // the Japanese system's
    {'.', ':', "dd.MM.yyyy", "HH:mm"},  // day first
    {'/', '.', "M/d/yyyy", "h.mm"},     // month first, another time separator
};

void CheckText(std::string_view text) {
  const std::string upper = sumbra::sjis::UpperCase(text);
  const std::string spaced = "  " + std::string(text);
  for (const auto& settings : kSettings) {
    for (int current_year : {1980, 2025, 2099}) {
      auto parts = date_text::StrToDateTime(text, settings, current_year);
      if (parts) {
        Check(IsRealDateTime(*parts), "a date read names a real day and time", text);
        CheckPacked(*parts, text);
      }
      Check(date_text::StrToDateTime(upper, settings, current_year) == parts,
            "the case of the letters changes nothing", text);
      Check(date_text::StrToDateTime(spaced, settings, current_year) == parts,
            "spaces in front change nothing", text);
    }
  }
}

long long MTime(const std::string& path) {
  struct stat st {};
  Check(::stat(path.c_str(), &st) == 0, "the file is there");
  return st.st_mtim.tv_sec;
}

void CheckFileDate(std::string_view text) {
  FileDateRun& run = Run();
  const std::string host_path = (run.drives.Src() / "A.TXT").string();
  struct timeval times[2] = {{kKeptDate, 0}, {kKeptDate, 0}};
  ::utimes(host_path.c_str(), times);
  run.host.boxes.clear();

  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  auto parts = date_text::StrToDateTime(text, kSettings[0], local.tm_year + 1900);

  auto outcome = sumbra::SetFileDate(run.s, "S:\\A.TXT", text);
  Check(run.s.state.DateSeparator == '-' && run.s.state.ShortDateFormat == "yyyy/m/d",
        "FILEDATE leaves its date settings in force", text);
  if (!parts) {
    Check(outcome == sumbra::FileDateOutcome::BadDate, "a text that is no date is refused", text);
    Check(run.host.boxes.size() == 1 && run.host.boxes[0].text == sumbra::BadDateMessage(text),
          "a text that is no date shows the message", text);
    Check(MTime(host_path) == kKeptDate, "a refused text leaves the date alone", text);
    return;
  }
  Check(run.host.boxes.empty(), "a date shows no message", text);
  auto packed = date_text::FileDateOf(*parts);
  if (!packed) {
    Check(outcome == sumbra::FileDateOutcome::NotSet, "a date with no file date is not set", text);
    Check(MTime(host_path) == kKeptDate, "a date with no file date leaves the date alone", text);
    return;
  }
  Check(outcome == sumbra::FileDateOutcome::Set, "a file date is set", text);
  Check(packed_time::FromHostTime(MTime(host_path)) == packed, "the file gets the date read", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = sumbra::fuzz::TextOf(data, size);
  // A script line holds at most 4096 bytes; the date is one token of it.
  if (text.size() > 4096) return 0;
  Run();  // the time zone is set before any date is read
  CheckText(text);
  CheckFileDate(text);
  return 0;
}

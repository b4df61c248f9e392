#include "results/result_log.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/packed_time.h"
#include "platform/sjis.h"

namespace sumbra {

void ClearResults(Session& s) {
  // Rows at or past the row count keep their text: they are not shown, and the next run
  // writes over them from row 1.
  if (s.state.ResultRow > 1) s.results.ClearRows(1, s.results.RowCount());
  s.state.ResultRow = 1;
}

void AddResultLine(Session& s, std::string_view text) {
  s.results.SetCell(kNameColumn, s.state.ResultRow, text);
  ++s.state.ResultRow;
}

void AddResultRow(Session& s, std::string_view path, std::string_view date, std::string_view size,
                  std::string_view attr) {
  s.results.SetRow(s.state.ResultRow, {path, date, size, attr});
  ++s.state.ResultRow;
}

void ShowResults(Session& s) {
  // One empty row stays visible below the last one written.
  s.results.ShowRows(s.state.ResultRow + 2);
}

void AddRecent(Session& s, std::string text) {
  constexpr std::size_t kRecentLines = 7;
  if (s.recent.Lines().size() > kRecentLines - 1) s.recent.RemoveFirst();
  s.recent.Append(std::move(text));
}

void ClearRecent(Session& s) { s.recent.Clear(); }

void ClearStatus(Session& s) {
  s.status.Set(kPassLine, StatusColor::Neutral, {});
  s.status.Set(kSummaryLine, StatusColor::Neutral, {});
}

void ClearScriptStatus(Session& s) {
  s.status.Set(kScriptDoneLine, StatusColor::Neutral, {});
  s.status.Set(kScriptRunningLine, StatusColor::Neutral, {});
}

std::string FormatTotal(const Session& s) {
  // "#,##": the whole number rounded half away from zero, grouped by three; no digit at
  // all for zero.
  const long double whole = std::round(s.state.TotalBytes);
  if (whole == 0) return {};
  char digits[64];
  std::snprintf(digits, sizeof digits, "%.0Lf", std::fabs(whole));
  const std::string plain(digits);
  std::string out = whole < 0 ? "-" : "";
  for (std::size_t i = 0; i < plain.size(); ++i) {
    if (i > 0 && (plain.size() - i) % 3 == 0) out += ',';
    out += plain[i];
  }
  return out;
}

namespace {

// As "%02d" would write it, without the formatter: a pass writes five of these per file.
void AppendTwoDigits(std::string& out, int value) {
  if (value >= 0 && value <= 99) {
    out += static_cast<char>('0' + value / 10);
    out += static_cast<char>('0' + value % 10);
  } else {
    out += std::to_string(value);
  }
}

// Days since 30 December 1899 with the time of day as the fraction; 0 when the fields are
// no date (a packed value that was never a valid time).
double DateTimeValue(const packed_time::DateTimeParts& p) {
  using namespace std::chrono;
  const year_month_day date{year{p.year}, month{static_cast<unsigned>(p.month)},
                            day{static_cast<unsigned>(p.day)}};
  if (!date.ok() || p.hour > 23 || p.minute > 59 || p.second > 59) return 0;
  constexpr sys_days kEpoch = year{1899} / December / 30;
  const double days = (sys_days{date} - kEpoch).count();
  return days + (p.hour * 3600 + p.minute * 60 + p.second) / 86400.0;
}

}  // namespace

void FileDisp(Session& s) {
  RunState& st = s.state;
  const packed_time::DateTimeParts parts = packed_time::Unpack(st.SearchRec.Time);
  st.FileDateTime = DateTimeValue(parts);
  // Formatted from the fields themselves, so an entry whose packed time is no valid date
  // still gets a row (the fields as they stand) instead of stopping the listing.
  std::string& date = st.FileInfo.Date;
  date.clear();
  AppendTwoDigits(date, parts.year % 100);
  date += '-';
  AppendTwoDigits(date, parts.month);
  date += '-';
  AppendTwoDigits(date, parts.day);
  date += ' ';
  AppendTwoDigits(date, parts.hour);
  date += st.TimeSeparator;
  AppendTwoDigits(date, parts.minute);

  char digits[24];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, st.SearchRec.Size);
  (void)ec;  // 24 characters hold every 64-bit number
  const auto length = static_cast<std::size_t>(end - digits);
  st.TotalBytes += static_cast<long double>(st.SearchRec.Size);
  constexpr std::size_t kSizeWidth = 12;
  std::string& size = st.FileInfo.Size;
  size.assign(length < kSizeWidth ? kSizeWidth - length : 0, '-');
  size.append(digits, length);

  const int attr = st.SearchRec.Attr;
  st.FileInfo.Attr = {(attr & platform::kAttrSystem) ? 'S' : ' ',
                      (attr & platform::kAttrHidden) ? 'H' : ' ',
                      (attr & platform::kAttrReadOnly) ? 'R' : ' '};
}

}  // namespace sumbra

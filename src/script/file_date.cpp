/*
 * Stamps a file with the time a text names, by way of a packed file time. The file is opened
 * first, so one that cannot be opened leaves the run state's date settings as they were and brings
 * up no message. A text that does not convert is shown through the host here, and the script
 * runner repeats BadDateMessage in its status line.
 */
#include "script/file_date.h"

#include <ctime>

#include "platform/date_text.h"
#include "platform/sjis.h"

namespace sumbra {
namespace {

int CurrentYear() {
  std::time_t now = std::time(nullptr);
  // tm_year counts from 1900, so 125 gives 2025.
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_year + 1900;
}

// FILEDATE has always switched the process to these settings before it reads its text, and
// they stay for every later conversion and display.
void UseFileDateSettings(RunState& state) {
  state.DateSeparator = '-';
  state.TimeSeparator = ':';
  state.ShortDateFormat = "yyyy/m/d";
  state.ShortTimeFormat = "h:m";
}

// Closes the handle on every way out.
class OpenFile {
 public:
  // Takes over an open handle; -1 must be turned away before this, since the destructor closes
  // whatever it holds.
  OpenFile(platform::DosFs& fs, int handle) : fs_(fs), handle_(handle) {}
  ~OpenFile() { fs_.FileClose(handle_); }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int Handle() const { return handle_; }

 private:
  platform::DosFs& fs_;
  int handle_;
};

}  // namespace

std::string BadDateMessage(std::string_view date_text) {
  return "'" + std::string(date_text) + sjis::Cp932("' は日付または時刻ではありません");
}

FileDateOutcome SetFileDate(Session& s, std::string_view path, std::string_view date_text) {
  int handle = s.fs.FileOpenWrite(path);
  if (handle == -1) return FileDateOutcome::NotOpened;
  OpenFile file(s.fs, handle);

  RunState& state = s.state;
  UseFileDateSettings(state);
  // Built after the switch above, so the text is read with '-' and ':'.
  const date_text::DateSettings settings{state.DateSeparator, state.TimeSeparator,
                                         state.ShortDateFormat, state.ShortTimeFormat};
  std::optional<packed_time::DateTimeParts> parts =
      date_text::StrToDateTime(date_text, settings, CurrentYear());
  if (!parts) {
    s.host.Error(BadDateMessage(date_text));
    return FileDateOutcome::BadDate;
  }
  std::optional<std::int32_t> packed = date_text::FileDateOf(*parts);
  // A date without a packed form ends here before the file's time is touched.
  if (!packed || !s.fs.FileSetDate(file.Handle(), *packed)) return FileDateOutcome::NotSet;
  return FileDateOutcome::Set;
}

}  // namespace sumbra

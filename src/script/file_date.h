// FILEDATE: a file's last-write date and time set from a date-time text.
#pragma once

#include <string>
#include <string_view>

#include "state/session.h"

namespace sumbra {

enum class FileDateOutcome {
  Set,        // the file carries the new last-write time
  NotOpened,  // no such file, or it could not be opened for exclusive writing
  NotSet,     // the date has no file-system form (before 1980, after 2099) or the set failed
  BadDate,    // the text is no date or time; the message box has been shown
};

// Opens the file, switches the run state's date settings to the ones FILEDATE has always
// used (they stay in force afterwards), converts the text in the current year's context and
// sets the last-write time. The file is closed again in every case.
FileDateOutcome SetFileDate(Session& s, std::string_view path, std::string_view date_text);

// "'TEXT' は日付または時刻ではありません", CP932.
std::string BadDateMessage(std::string_view date_text);

}  // namespace sumbra

// Between the core's CP932 byte strings and Qt's QString, exactly: a text that has no exact
// form on the other side is never silently replaced.
#pragma once

#include <QString>

#include <optional>
#include <string>

#include "platform/sjis.h"

namespace sumbra::ui {

// For showing a core text. A CP932 text always has a Unicode form except for bytes that are
// no character at all; those are shown as \xNN so nothing vanishes from the screen.
inline QString FromCp932(const std::string& cp932) {
  if (auto utf8 = sjis::ToUtf8(cp932)) return QString::fromStdString(*utf8);
  return QString::fromStdString(sjis::Utf8ForDisplay(cp932));
}

// For taking a typed text into the core; nothing when a character has no exact CP932 form.
inline std::optional<std::string> ToCp932(const QString& text) {
  return sjis::FromUtf8(text.toStdString());
}

// The program's own texts, written in UTF-8 in the source.
inline std::string Cp(const char* utf8) { return sjis::Cp932(utf8); }

}  // namespace sumbra::ui

#include "ui/note_text.h"

#include "platform/sjis.h"
#include "ui/qt_text.h"

namespace sumbra::ui {
namespace {

// A host name in its own characters; a byte that is no character (or a control byte, which
// would break the note's line) as \xNN.
QString ShownHostName(std::string_view bytes) {
  QString out;
  for (std::size_t i = 0; i < bytes.size();) {
    auto byte = static_cast<unsigned char>(bytes[i]);
    std::size_t length = byte < 0x80    ? 1
                         : byte >= 0xF0 ? 4
                         : byte >= 0xE0 ? 3
                         : byte >= 0xC2 ? 2
                                        : 0;
    bool character = length > 0 && i + length <= bytes.size() && byte >= 0x20 && byte != 0x7F;
    for (std::size_t k = 1; character && k < length; ++k) {
      character = (static_cast<unsigned char>(bytes[i + k]) & 0xC0) == 0x80;
    }
    QString decoded;
    if (character) {
      decoded = QString::fromUtf8(bytes.data() + i, static_cast<qsizetype>(length));
      // Overlong forms and surrogates decode to the replacement character.
      character = !decoded.contains(QChar::ReplacementCharacter);
    }
    if (character) {
      out += decoded;
      i += length;
    } else {
      out += QStringLiteral("\\x") +
             QString::number(byte, 16).toUpper().rightJustified(2, QLatin1Char('0'));
      ++i;
    }
  }
  return out;
}

QString ShownHostPath(const platform::DosFs& fs, const std::string& host) {
  if (auto dos = fs.DosPathOf(host)) return FromCp932(*dos);
  const std::size_t slash = host.rfind('/');
  if (slash != std::string::npos && slash > 0) {
    if (auto folder = fs.DosPathOf(host.substr(0, slash))) {
      QString shown = FromCp932(*folder);
      if (!shown.endsWith(QLatin1Char('\\'))) shown += QLatin1Char('\\');
      return shown + ShownHostName(std::string_view(host).substr(slash + 1));
    }
  }
  return ShownHostName(host);
}

}  // namespace

QString ShownNoteText(const platform::DosFs& fs, const platform::NoticeText& notice) {
  QString out;
  std::size_t at = 0;
  for (const platform::NoticePath& path : notice.paths) {
    out += FromCp932(notice.text.substr(at, path.offset - at));
    // A path the host could not give in UTF-8 is shown as the backend wrote it.
    out += path.host.empty() ? FromCp932(notice.text.substr(path.offset, path.length))
                             : ShownHostPath(fs, path.host);
    at = path.offset + path.length;
  }
  out += FromCp932(notice.text.substr(at));
  return out;
}

}  // namespace sumbra::ui

#include "ui/note_text.h"

#include <sys/stat.h>

#include <optional>
#include <vector>

#include "platform/sjis.h"
#include "ui/qt_text.h"

namespace sumbra::ui {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The host bytes a note's path text stands for: \xNN back to its byte, the rest from CP932.
std::optional<std::string> HostBytes(std::string_view text) {
  std::string out;
  std::string run;  // CP932 since the last escape
  auto flush = [&] {
    if (run.empty()) return true;
    auto utf8 = sjis::ToUtf8(run);
    if (!utf8) return false;
    out += *utf8;
    run.clear();
    return true;
  };
  for (std::size_t i = 0; i < text.size();) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (sjis::IsLeadByte(byte) && i + 1 < text.size()) {
      run += text.substr(i, 2);
      i += 2;
      continue;
    }
    if (byte == '\\' && i + 3 < text.size() && text[i + 1] == 'x' && HexValue(text[i + 2]) >= 0 &&
        HexValue(text[i + 3]) >= 0) {
      if (!flush()) return std::nullopt;
      out += static_cast<char>(HexValue(text[i + 2]) * 16 + HexValue(text[i + 3]));
      i += 4;
      continue;
    }
    run += text[i];
    ++i;
  }
  if (!flush()) return std::nullopt;
  return out;
}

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

bool HostEntryExists(const std::string& host) {
  struct stat st {};
  return ::lstat(host.c_str(), &st) == 0;
}

}  // namespace

QString ShownNoteText(const platform::DosFs& fs, const std::string& cp932) {
  QString out;
  std::string plain;  // CP932 text between paths
  const std::size_t n = cp932.size();
  std::size_t i = 0;
  while (i < n) {
    auto byte = static_cast<unsigned char>(cp932[i]);
    if (sjis::IsLeadByte(byte) && i + 1 < n) {
      plain += cp932.substr(i, 2);
      i += 2;
      continue;
    }
    const bool path_start = byte == '/' && (i == 0 || cp932[i - 1] == ' ' || cp932[i - 1] == '(');
    if (!path_start) {
      plain += cp932[i];
      ++i;
      continue;
    }
    // Where the path may end: before a blank, before ", " (a list of paths), or at the end.
    // A host name may hold blanks itself, so the longest piece naming an entry that is there
    // wins; an entry gone meanwhile ends at the first blank, where every note's words begin.
    std::vector<std::size_t> ends;
    for (std::size_t j = i + 1; j < n;) {
      auto b = static_cast<unsigned char>(cp932[j]);
      if (sjis::IsLeadByte(b)) {
        j += 2;
        continue;
      }
      if (b == ' ' || (b == ',' && j + 1 < n && cp932[j + 1] == ' ')) ends.push_back(j);
      ++j;
    }
    ends.push_back(n);
    std::size_t end = ends.front();
    std::optional<std::string> host;
    for (auto it = ends.rbegin(); it != ends.rend(); ++it) {
      auto candidate = HostBytes(std::string_view(cp932).substr(i, *it - i));
      if (candidate && HostEntryExists(*candidate)) {
        end = *it;
        host = candidate;
        break;
      }
    }
    if (!host) host = HostBytes(std::string_view(cp932).substr(i, end - i));
    if (!host) {
      // Not a path this program wrote after all: shown as it stands.
      plain += cp932.substr(i, end - i);
      i = end;
      continue;
    }
    out += FromCp932(plain);
    plain.clear();
    out += ShownHostPath(fs, *host);
    i = end;
  }
  out += FromCp932(plain);
  return out;
}

}  // namespace sumbra::ui

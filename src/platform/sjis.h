// Shift-JIS (code page 932) text: the byte rules every name, path and message follows.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sumbra::sjis {

// 0x81-0x9F and 0xE0-0xFC start a double-byte character.
bool IsLeadByte(unsigned char byte);

// Upper-cases a to z only, one character at a time, so the trail byte of a double-byte
// character (ヂ is 0x83 0x61) is never changed. Half-width kana stay as they are.
std::string UpperCase(std::string_view text);

// True when the text ends in the first byte of a double-byte character whose second byte is
// missing: the text was cut inside a character.
bool EndsInsideCharacter(std::string_view text);

// Position just after the last '\' or ':' that is not the trail byte of a double-byte
// character (表 is 0x95 0x5C); 0 when there is none.
std::size_t SplitPosition(std::string_view path);
// Everything up to and including that separator (empty when there is none).
std::string FolderPart(std::string_view path);
// The rest: a file name or a mask.
std::string NamePart(std::string_view path);

// Unsigned byte order; when one text is the start of the other, the shorter comes first.
// Negative, zero or positive like strcmp.
int Compare(std::string_view a, std::string_view b);

// Exact conversion through the host's CP932 tables (glibc iconv "CP932" on POSIX, code
// page 932 of the Win32 API on Windows). Nothing is ever replaced: a text that does
// not convert, or whose conversion does not convert back to the same text (¥ would become a
// backslash, U+301C would come back as U+FF5E), gives no value.
std::optional<std::string> ToUtf8(std::string_view cp932);
std::optional<std::string> FromUtf8(std::string_view utf8);

// The program's own texts are written in UTF-8 in the source; this turns one into its
// CP932 bytes and throws std::invalid_argument when it has no exact form (a programming
// error, never a user's input).
std::string Cp932(std::string_view utf8);
// For display of a CP932 text where a replacement is harmless (logs, test failure output):
// bytes that do not convert are shown as \xNN.
std::string Utf8ForDisplay(std::string_view cp932);

}  // namespace sumbra::sjis

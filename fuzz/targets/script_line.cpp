// One script line read and checked. The input is the line as the script holds it.
//
// The tokens are those of a second, plainly written reading of the bracket rules; the line
// is kept upper-cased and cut at 4096 bytes; the command code follows the keyword table;
// a line passes exactly when no message is shown and ScriptOk stays set, and a failed line
// shows exactly one of the described messages; a transfer line's destination ends in a
// backslash character (never just a trail byte 0x5C) and is otherwise as written; a CD line
// moves the current folder exactly when the folder can be entered, and a refused one leaves
// it. Spaces in front of a line change nothing.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_layer.h"
#include "platform/sjis.h"
#include "script/script_line.h"
#include "state/folder_path.h"
#include "support/fuzz_check.h"
#include "support/temp_drives.h"
#include "support/test_host.h"

namespace {

using sumbra::CommandCode;
using sumbra::fuzz::Check;
using sumbra::sjis::Cp932;
using sumbra::testing::TempDrives;

constexpr int kLineIndex = 41;  // messages name line 42
constexpr std::size_t kLineBytes = 4096;

// Real folders a CD line can enter (S:\SUB, S:\表), and a file it cannot.
const TempDrives& Drives() {
  static TempDrives drives;
  static bool made = [] {
    std::filesystem::create_directories(drives.Src() / "SUB");
    std::filesystem::create_directories(drives.Src() / "表");
    TempDrives::Write(drives.Src() / "A.TXT", "x");
    return true;
  }();
  (void)made;
  return drives;
}

// Tokens read by searching: skip spaces; a '[' opens a token that runs to the next ']'
// (or the end), anything else a token that runs to the next space.
std::vector<std::string> ReferenceTokens(std::string_view text) {
  std::vector<std::string> tokens;
  std::size_t at = 0;
  while ((at = text.find_first_not_of(' ', at)) != std::string_view::npos) {
    bool bracketed = text[at] == '[';
    std::size_t start = bracketed ? at + 1 : at;
    std::size_t end = text.find(bracketed ? ']' : ' ', start);
    tokens.emplace_back(text.substr(start, end - start));
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return tokens;
}

// A parameter that ends in the first byte of a double-byte character, read character by
// character from the start: a bracket closed by a trail byte 0x5D leaves one.
bool CutInsideCharacter(std::string_view text) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    const bool lead = (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    if (lead && at + 1 == text.size()) return true;
    if (lead) ++at;
  }
  return false;
}

struct Keyword {
  std::string_view word;
  CommandCode code;
  std::size_t parameters;
};

constexpr Keyword kKeywords[] = {
    {"REPLACE", CommandCode::Replace, 2}, {"ADD", CommandCode::Add, 2},
    {"COPY", CommandCode::Copy, 2},       {"XCOPY", CommandCode::XCopy, 2},
    {"MOVE", CommandCode::Move, 2},       {"DEL", CommandCode::Del, 1},
    {"CD", CommandCode::Cd, 1},           {"MD", CommandCode::Md, 1},
    {"RD", CommandCode::Rd, 1},           {"FILEDATE", CommandCode::FileDate, 2},
};

const Keyword* KeywordOf(std::string_view word) {
  for (const Keyword& keyword : kKeywords) {
    if (keyword.word == word) return &keyword;
  }
  return nullptr;
}

bool IsTransfer(CommandCode code) {
  return code == CommandCode::Replace || code == CommandCode::Add || code == CommandCode::Copy ||
         code == CommandCode::XCopy || code == CommandCode::Move;
}

struct Checked {
  bool ok;
  sumbra::ScriptLineTokens tokens;
  std::vector<sumbra::testing::ShownBox> boxes;
  bool script_ok;
  std::string script_line;
  std::string current_before;
  std::string current_after;
};

Checked CheckLine(std::string_view line) {
  sumbra::platform::DosLayer fs(Drives().Drives());
  fs.SetCurrentDir("S:\\");
  sumbra::testing::TestHost host;
  sumbra::Session s(fs, host);
  Checked out;
  out.current_before = fs.GetCurrentDir();
  out.ok = sumbra::ScriptLineCheck(s, kLineIndex, line, out.tokens);
  out.boxes = host.boxes;
  out.script_ok = s.state.ScriptOk;
  out.script_line = s.state.ScriptLine;
  out.current_after = fs.GetCurrentDir();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view line = sumbra::fuzz::TextOf(data, size);
  const Checked got = CheckLine(line);
  const std::string upper = sumbra::sjis::UpperCase(line.substr(0, kLineBytes));
  Check(got.script_line == upper, "ScriptLine is the line upper-cased, up to 4096 bytes", line);

  const std::vector<std::string> tokens = ReferenceTokens(upper);
  const std::string word = tokens.size() > 0 ? tokens[0] : "";
  const std::string param1 = tokens.size() > 1 ? tokens[1] : "";
  const std::string param2 = tokens.size() > 2 ? tokens[2] : "";
  const auto& t = got.tokens;
  Check(t.TokenCount == static_cast<int>(tokens.size()), "the token count", line);
  Check(t.CommandWord == word && t.Param1 == param1, "the command word and parameter 1", line);

  Check(got.ok == got.script_ok, "a line fails exactly when ScriptOk is cleared", line);
  Check(got.ok == got.boxes.empty(), "a line fails exactly when a message is shown", line);
  Check(got.boxes.size() <= 1, "a line shows at most one message", line);

  const std::string n = std::to_string(kLineIndex + 1);
  const Keyword* keyword = KeywordOf(word);
  if (tokens.empty() || word == "END" || word == "REM" || word == "PAUSE") {
    Check(got.ok && t.Code == CommandCode::NoCommand, "a line without a command passes", line);
    Check(t.Param2 == param2, "parameter 2", line);
  } else if (!keyword) {
    Check(!got.ok && t.Code == CommandCode::Unrecognised, "an unknown word is refused", line);
    Check(got.boxes[0].text == n + Cp932("行目:　ｺﾏﾝﾄﾞ (") + word + Cp932(") が違います"),
          "the unknown-command message", line);
  } else {
    Check(t.Code == keyword->code, "the command code of the keyword", line);
    const bool needs_source = keyword->code <= CommandCode::Del;
    const bool count_ok = tokens.size() - 1 == keyword->parameters &&
                          !(needs_source && param1.empty()) &&
                          !(IsTransfer(keyword->code) && param2.empty()) &&
                          !CutInsideCharacter(param1) && !CutInsideCharacter(param2);
    if (!count_ok) {
      Check(!got.ok, "a wrong parameter count is refused", line);
      Check(got.boxes[0].text == n + Cp932("行目: (") + upper + Cp932(")　ﾊﾟﾗﾒｰﾀ-数が違います"),
            "the parameter-count message", line);
    } else if (IsTransfer(keyword->code)) {
      Check(got.ok, "a transfer line with its parameters passes", line);
      Check(sumbra::EndsWithBackslash(t.Param2), "a destination ends in a backslash", line);
      Check(t.Param2 == param2 || t.Param2 == param2 + "\\", "a destination is as written", line);
      Check((t.Param2 == param2) == sumbra::EndsWithBackslash(param2),
            "a backslash is added exactly when the destination has none", line);
    } else if (keyword->code == CommandCode::Cd) {
      sumbra::platform::DosLayer other(Drives().Drives());
      other.SetCurrentDir("S:\\");
      const bool enters = other.SetCurrentDir(param1);
      Check(got.ok == enters, "a CD line passes exactly when its folder can be entered", line);
      if (enters) {
        Check(got.current_after == other.GetCurrentDir(), "CD moves the current folder", line);
      } else {
        Check(got.current_after == got.current_before, "a refused CD leaves the folder", line);
        Check(got.boxes[0].text == n + Cp932("行目:　ﾊﾟﾗﾒｰﾀ-(") + param1 + Cp932(")が違います"),
              "the CD message", line);
      }
    } else {
      Check(got.ok && t.Param2 == param2, "a line with its parameters passes as written", line);
    }
  }

  if (line.size() + 3 <= kLineBytes) {
    const Checked spaced = CheckLine("   " + std::string(line));
    Check(spaced.ok == got.ok && spaced.tokens.TokenCount == t.TokenCount &&
              spaced.tokens.CommandWord == t.CommandWord && spaced.tokens.Param1 == t.Param1 &&
              spaced.tokens.Param2 == t.Param2,
          "spaces in front of a line change nothing", line);
  }
  return 0;
}

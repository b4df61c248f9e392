#include "script/script_line.h"

#include <array>
#include <utility>

#include "platform/sjis.h"
#include "state/folder_path.h"

namespace sumbra {
namespace {

// Bytes of a line beyond this are never seen.
constexpr std::size_t kMaxLineBytes = 4096;

struct CommandEntry {
  std::string_view keyword;
  CommandCode code;
  int parameters;
};

constexpr std::array<CommandEntry, 10> kCommands{{
    {"REPLACE", CommandCode::Replace, 2},
    {"ADD", CommandCode::Add, 2},
    {"COPY", CommandCode::Copy, 2},
    {"XCOPY", CommandCode::XCopy, 2},
    {"MOVE", CommandCode::Move, 2},
    {"DEL", CommandCode::Del, 1},
    {"CD", CommandCode::Cd, 1},
    {"MD", CommandCode::Md, 1},
    {"RD", CommandCode::Rd, 1},
    {"FILEDATE", CommandCode::FileDate, 2},
}};

const CommandEntry* FindCommand(std::string_view word) {
  for (const auto& entry : kCommands) {
    if (entry.keyword == word) return &entry;
  }
  return nullptr;
}

// The scan works on single bytes on purpose: a bracketed token ends at the first 0x5D byte,
// even when that byte is the second half of a double-byte character. Scripts written for the
// program have always been read this way.
void SplitTokens(std::string_view text, ScriptLineTokens& out) {
  enum class State { Between, Plain, Bracketed };
  State state = State::Between;
  std::string token;

  auto finish = [&] {
    ++out.TokenCount;
    switch (out.TokenCount) {
      case 1:
        out.CommandWord = std::move(token);
        break;
      case 2:
        out.Param1 = std::move(token);
        break;
      case 3:
        out.Param2 = std::move(token);
        break;
      default:
        break;  // counted, not kept
    }
    token.clear();
    state = State::Between;
  };

  for (char byte : text) {
    switch (state) {
      case State::Between:
        if (byte == ' ') break;
        if (byte == '[') {
          state = State::Bracketed;
        } else {
          token.push_back(byte);
          state = State::Plain;
        }
        break;
      case State::Plain:
        if (byte == ' ') {
          finish();
        } else {
          token.push_back(byte);
        }
        break;
      case State::Bracketed:
        if (byte == ']') {
          finish();
        } else {
          token.push_back(byte);
        }
        break;
    }
  }
  if (state != State::Between) finish();
}

bool IsNoCommand(const ScriptLineTokens& tokens) {
  return tokens.TokenCount == 0 || tokens.CommandWord == "END" || tokens.CommandWord == "REM" ||
         tokens.CommandWord == "PAUSE";
}

bool Fail(Session& s, const std::string& message) {
  s.host.Inform(message);
  s.state.ScriptOk = false;
  return false;
}

bool IsTransferWithDestination(CommandCode code) {
  return code >= CommandCode::Replace && code <= CommandCode::Move;
}

}  // namespace

ScriptLineTokens ScriptLineTokensOf(std::string_view line) {
  ScriptLineTokens out;
  SplitTokens(sjis::UpperCase(line.substr(0, kMaxLineBytes)), out);
  if (IsNoCommand(out)) {
    out.Code = CommandCode::NoCommand;
  } else {
    const CommandEntry* command = FindCommand(out.CommandWord);
    out.Code = command ? command->code : CommandCode::Unrecognised;
  }
  return out;
}

bool ScriptLineCheck(Session& s, int i, std::string_view line, ScriptLineTokens& out) {
  out = ScriptLineTokens{};
  s.state.ScriptLine = sjis::UpperCase(line.substr(0, kMaxLineBytes));
  const std::string& text = s.state.ScriptLine;
  SplitTokens(text, out);

  if (IsNoCommand(out)) {
    out.Code = CommandCode::NoCommand;
    return true;
  }

  const std::string number = std::to_string(i + 1);
  const CommandEntry* command = FindCommand(out.CommandWord);
  if (!command) {
    out.Code = CommandCode::Unrecognised;
    return Fail(
        s, number + sjis::Cp932("行目:　ｺﾏﾝﾄﾞ (") + out.CommandWord + sjis::Cp932(") が違います"));
  }
  out.Code = command->code;

  // An empty bracketed token ("[]", or a "[" at the end of the line) is no folder to work
  // on: as a source or destination it would quietly stand for the root of the current
  // drive. A transfer line with one is refused like a line that lacks the parameter.
  bool empty_folder = command->code <= CommandCode::Del && out.Param1.empty();
  if (IsTransferWithDestination(command->code) && out.Param2.empty()) empty_folder = true;
  // A bracket closed by the second byte of a character (ゾ is 0x83 0x5D) leaves a parameter
  // that ends in half a character. The backslash added to a destination would make a new
  // character with it (0x83 0x5C is ソ), and the files would land one folder up under names
  // glued to it; such a line is refused like one with the wrong parameters.
  bool cut_character =
      sjis::EndsInsideCharacter(out.Param1) || sjis::EndsInsideCharacter(out.Param2);
  if (out.TokenCount - 1 != command->parameters || empty_folder || cut_character) {
    return Fail(s, number + sjis::Cp932("行目: (") + text + sjis::Cp932(")　ﾊﾟﾗﾒｰﾀ-数が違います"));
  }

  // Decided on the last character, not the last byte: a destination ending in 表 (0x95
  // 0x5C) is a folder of that name, and taking its trail byte for the separator would send
  // the files into the folder above it.
  if (IsTransferWithDestination(command->code)) out.Param2 = WithTrailingBackslash(out.Param2);

  if (command->code == CommandCode::Cd && !s.fs.SetCurrentDir(out.Param1)) {
    return Fail(s,
                number + sjis::Cp932("行目:　ﾊﾟﾗﾒｰﾀ-(") + out.Param1 + sjis::Cp932(")が違います"));
  }
  return true;
}

}  // namespace sumbra

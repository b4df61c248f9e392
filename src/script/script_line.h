// One script line: upper-cased, split into tokens, looked up in the command table, checked.
#pragma once

#include <string>
#include <string_view>

#include "state/session.h"

namespace sumbra {

enum class CommandCode {
  Replace = 0,
  Add = 1,
  Copy = 2,
  XCopy = 3,
  Move = 4,
  Del = 5,
  Cd = 6,
  Md = 7,
  Rd = 8,
  FileDate = 9,
  NoCommand,  // empty, REM, PAUSE, END
  Unrecognised,
};

struct ScriptLineTokens {
  int TokenCount = 0;
  std::string CommandWord;
  std::string Param1;
  std::string Param2;
  CommandCode Code = CommandCode::NoCommand;
};

// The tokens of a line and its command, found as ScriptLineCheck finds them, without
// checking or running anything: for a look at a script before it runs.
ScriptLineTokens ScriptLineTokensOf(std::string_view line);

// Reads line i (its text as taken from the script) into ScriptLine and tokens. A failed
// check shows its message box and clears ScriptOk; returns false then. A CD line changes
// the current folder.
bool ScriptLineCheck(Session& s, int i, std::string_view line, ScriptLineTokens& out);

}  // namespace sumbra

#include "script/script_runner.h"

#include <string>

#include "engine/mode_choice.h"
#include "engine/transfer_pass.h"
#include "platform/sjis.h"
#include "results/result_log.h"
#include "script/file_date.h"
#include "script/script_line.h"
#include "state/folder_path.h"
#include "state/scoped_flag.h"

namespace sumbra {
namespace {

bool IsTransfer(CommandCode code) {
  return code >= CommandCode::Replace && code <= CommandCode::Del;
}

bool HasCommandCode(CommandCode code) {
  return code >= CommandCode::Replace && code <= CommandCode::FileDate;
}

void TransferCommand(Session& s, const ScriptLineTokens& tokens) {
  RunState& state = s.state;
  // A parameter 1 that names a folder means every file in it. The probe looks for any entry
  // at all, folders and hidden ones included; a folder other than a root always holds "."
  // and "..". A parameter that already ends in a backslash gets no second one, so SrcDir
  // keeps exactly one.
  const std::string& param1 = tokens.Param1;
  const std::string all_files = WithTrailingBackslash(param1) + "*.*";
  std::string source = param1;
  if (s.fs.FindFirst(all_files, platform::kAttrAnyFile, state.SearchRec) == 0) {
    source = all_files;
  }
  s.fs.FindClose(state.SearchRec);

  state.SrcDir = sjis::FolderPart(source);
  state.SrcFile = sjis::NamePart(source);
  state.DesDir = sjis::FolderPart(tokens.Param2);

  if (!state.SrcFile.empty()) {
    ModeChoice(s, static_cast<int>(tokens.Code));
    SumbraMain(s);
    return;
  }
  std::string text = param1 + sjis::Cp932(" ﾊﾟﾗﾒｰﾀ- 1 が違います");
  AddRecent(s, text);
  AddResultLine(s, text);
  s.status.Set(kPassLine, StatusColor::Error, text);
  s.status.Set(kSummaryLine, StatusColor::Neutral, "");
}

// MD, RD and FILEDATE. Their failures are reported in red and the script goes on, except a
// FILEDATE whose date text does not convert: that stops the script at this line, because
// the lines after it were written expecting the date to be set.
void FolderOrDateCommand(Session& s, const ScriptLineTokens& tokens) {
  RunState& state = s.state;
  s.status.SetColor(kPassLine, StatusColor::Done);
  s.status.Set(kSummaryLine, StatusColor::Neutral, "");

  const std::string& param1 = tokens.Param1;
  std::string text;
  bool failed = false;
  switch (tokens.Code) {
    case CommandCode::Md:
      text = sjis::Cp932("新しいﾌｫﾙﾀﾞｰ ") + param1 + sjis::Cp932(" を作成しました");
      if (!state.VirtualMode && !s.fs.CreateDir(param1)) {
        text = param1 + sjis::Cp932(" 指定が違うか,ﾌｫﾙﾀﾞが存在します");
        failed = true;
      }
      break;
    case CommandCode::Rd:
      text = sjis::Cp932("ﾌｫﾙﾀﾞｰ ") + param1 + sjis::Cp932(" を削除しました");
      if (!state.VirtualMode && !s.fs.RemoveDir(param1)) {
        text = param1 + sjis::Cp932("指定が違うか,ﾌｫﾙﾀﾞが空ではありません");
        failed = true;
      }
      break;
    case CommandCode::FileDate:
      text = param1 + sjis::Cp932(" の日付けを変更しました");
      if (!state.VirtualMode) {
        switch (SetFileDate(s, param1, tokens.Param2)) {
          case FileDateOutcome::Set:
            break;
          case FileDateOutcome::NotOpened:
            text = param1 + sjis::Cp932("ﾌｧｲﾙがｵｰﾌﾟﾝ出来ません");
            failed = true;
            break;
          case FileDateOutcome::NotSet:
            text = param1 + sjis::Cp932(" の日付けを変更出来ません");
            failed = true;
            break;
          case FileDateOutcome::BadDate:
            s.status.Set(kPassLine, StatusColor::Error, BadDateMessage(tokens.Param2));
            state.ScriptOk = false;
            return;
        }
      }
      break;
    default:
      return;
  }
  if (failed) s.status.SetColor(kPassLine, StatusColor::Error);
  s.status.SetText(kPassLine, state.VirtualPrefix + text);
  AddRecent(s, text);
  AddResultLine(s, state.VirtualPrefix + text);
}

}  // namespace

bool ScriptRun(Session& s, const std::vector<std::string>& lines) {
  RunState& state = s.state;
  // A second start from an event handled inside a running pass would overwrite the line
  // position, the source and the destination of the pass in hand: it is refused and changes
  // nothing.
  if (state.ScriptRunning || state.PassRunning) return false;
  // Held for the length of this call, so a Start pressed while a transfer command lets
  // events be handled cannot enter the runner a second time.
  ScopedFlag running(state.ScriptRunning);

  const bool run_pass = state.ScriptChecked;
  int i = 0;
  int lines_left = 0;
  if (state.PauseRemaining != 0) {
    lines_left = state.PauseRemaining;
    i = state.PauseLine;
    state.PauseRemaining = 0;
  } else {
    lines_left = static_cast<int>(lines.size());
    state.PrevLine.clear();
    ClearStatus(s);
    s.status.SetColor(kScriptRunningLine, StatusColor::Running);
    state.DoneTotal = 0;
    state.LeftOut = 0;
    ClearRecent(s);
    ClearResults(s);
  }
  state.ScriptOk = true;
  // A stop left over from an earlier pass or a Cancel while nothing ran is not a stop of
  // this run; a Cancel from now on is.
  state.StopFlag = kGoOn;

  int current = i;
  ScriptLineTokens tokens;
  while (lines_left > 0 && state.ScriptOk) {
    current = i;
    static const std::string kNoLine;
    const std::string& line =
        i >= 0 && i < static_cast<int>(lines.size()) ? lines[static_cast<std::size_t>(i)] : kNoLine;
    ScriptLineCheck(s, i, line, tokens);
    if (run_pass && state.ScriptOk) {
      // Every line gets a turn, not only the transfer lines, so a stop asked for during an
      // MD, RD or FILEDATE line, or between lines, ends the script before the next one runs.
      s.host.ProcessMessages();
      if (state.StopFlag != kGoOn) state.ScriptOk = false;
    }

    if (tokens.Code == CommandCode::NoCommand) {
      if (tokens.CommandWord == "END") {
        lines_left = 1;
      } else if (tokens.CommandWord == "PAUSE" && run_pass) {
        state.PauseRemaining = lines_left - 1;
        state.PauseLine = i + 1;
        lines_left = 1;
      }
    }

    if (run_pass && state.ScriptOk) {
      s.status.SetText(kScriptDoneLine,
                       state.VirtualPrefix + sjis::Cp932("完了 - ") + state.PrevLine);
      s.status.SetText(kScriptRunningLine,
                       state.VirtualPrefix + sjis::Cp932("実行中 - ") + state.ScriptLine);
      state.PrevLine = state.ScriptLine;
      if (HasCommandCode(tokens.Code)) {
        std::string entry = "<" + state.ScriptLine + ">";
        AddRecent(s, entry);
        AddResultLine(s, entry);
      }
      if (IsTransfer(tokens.Code)) {
        TransferCommand(s, tokens);
      } else if (tokens.Code == CommandCode::Md || tokens.Code == CommandCode::Rd ||
                 tokens.Code == CommandCode::FileDate) {
        FolderOrDateCommand(s, tokens);
      }
    }

    ++i;
    --lines_left;
  }

  if (state.ScriptOk) {
    state.ScriptChecked = true;
    return true;
  }
  if (run_pass) {
    AddResultLine(s, std::to_string(current + 1) + sjis::Cp932("行目:(") + state.ScriptLine +
                         sjis::Cp932("で実行を中止しました"));
  }
  state.ScriptChecked = false;
  return false;
}

bool RunScriptPass(Session& s, const std::optional<std::vector<std::string>>& lines) {
  if (lines) return ScriptRun(s, *lines);
  s.state.ScriptOk = false;
  s.state.ScriptChecked = false;
  return false;
}

}  // namespace sumbra

#include "session/run_control.h"

#include "app/settings.h"
#include "engine/mode_choice.h"
#include "engine/transfer_pass.h"
#include "platform/sjis.h"
#include "results/directory_disp.h"
#include "results/result_log.h"
#include "script/script_runner.h"

namespace sumbra {

// Held for the length of one Start or listing, whichever way it ends.
class RunControl::RunScope {
 public:
  explicit RunScope(RunControl& control) : c_(control) {
    c_.running_ = true;
    c_.cancel_pending_ = false;
    c_.front_.LockForRun(true);
  }
  ~RunScope() {
    c_.front_.LockForRun(false);
    c_.running_ = false;
    c_.cancel_pending_ = false;
  }
  RunScope(const RunScope&) = delete;
  RunScope& operator=(const RunScope&) = delete;

 private:
  RunControl& c_;
};

namespace {

// A real Start keeps what it replaces or deletes, as the settings say, and its passes journal
// what they change as one run; the program's own files, deleted outside a Start, are neither.
class RealRunScope {
 public:
  explicit RealRunScope(Session& s) : s_(s), real_(!s.state.VirtualMode) {
    if (real_) s_.fs.KeepOldFiles(s_.state.KeepOld);
  }
  ~RealRunScope() {
    if (!real_) return;
    s_.fs.EndJournal();
    s_.fs.KeepOldFiles(false);
  }
  RealRunScope(const RealRunScope&) = delete;
  RealRunScope& operator=(const RealRunScope&) = delete;

 private:
  Session& s_;
  bool real_;
};

// What a run's journal is titled with: the script's first lines, or the interactive mode
// with its folders (UTF-8).
std::string RunTitle(const RunState& st, const std::optional<std::vector<std::string>>& lines) {
  std::string title;
  if (st.ScriptMode && lines) {
    constexpr int kLinesShown = 3;
    int shown = 0;
    for (const std::string& line : *lines) {
      if (line.find_first_not_of(" \t") == std::string::npos) continue;
      if (shown == kLinesShown) {
        title += " / ...";
        break;
      }
      title += (shown++ == 0 ? "" : " / ") + line;
    }
  } else {
    title = st.OpName + " " + st.SrcDir + st.SrcFile + " " + st.DesDir;
  }
  return sjis::Utf8ForDisplay(title);
}

}  // namespace

RunControl::RunControl(Session& session, RunControlFront& front) : s_(session), front_(front) {}

void RunControl::Start() {
  if (running_) return;
  {
    RunScope scope(*this);
    RealRunScope real_run(s_);
    s_.progress = {};
    s_.host.Progress(s_.progress);
    StartBody();
    // The last word on the Start: what it did, with no file in hand.
    s_.progress.file_bytes_done = 0;
    s_.progress.file_size = 0;
    s_.host.Progress(s_.progress);
  }
  CloseIfAsked();
}

void RunControl::ListFolder(const std::string& folder) {
  if (running_) return;
  {
    RunScope scope(*this);
    DirectoryDisp(s_, folder);
  }
  front_.SetEnabled(RunControlItem::MenuOD, false);
  CloseIfAsked();
}

void RunControl::CloseIfAsked() {
  if (!close_pending_) return;
  close_pending_ = false;
  front_.Close();
}

void RunControl::StartBody() {
  RunState& st = s_.state;
  if (st.ShowInputAgain) {
    front_.ShowScriptWindow();
    st.ShowInputAgain = false;
    SetStartCaption(StartCaption::KeyInput);
    return;
  }
  if (st.ScriptMode) {
    ScriptBranch();
  } else {
    InteractiveBranch();
  }
  if (st.DoneTotal > 0) {
    ShowResults(s_);
    front_.SetEnabled(RunControlItem::MenuOD, true);
  }
}

void RunControl::ScriptBranch() {
  RunState& st = s_.state;
  if (!st.ScriptChecked || front_.ScriptModified()) {
    front_.ShowScriptWindow();
    st.ScriptChecked = false;
    RunPass();
    if (st.ScriptChecked && !front_.GoOnToRunPass()) Cancel();
    // Cancel pressed during the check ends the script there: no run pass follows.
    if (cancel_pending_) {
      FinishDeferredCancel();
      if (!st.ScriptMode) return;
    }
  }
  if (!st.ScriptChecked) return;
  RunPass();
  FinishDeferredCancel();
  if (!st.KeyInput && st.PauseRemaining == 0) EndOfScript();
  front_.Refresh(PickerList::SourceFiles);
  front_.Refresh(PickerList::DestinationFiles);
  front_.Refresh(PickerList::DestinationFolders);
  if (st.KeyInput) {
    st.ShowInputAgain = true;
    SetStartCaption(StartCaption::ShowInputAgain);
  }
}

void RunControl::RunPass() {
  std::optional<std::vector<std::string>> lines = front_.ScriptLines();
  // A journal is only written once a change is made: a check pass leaves none.
  if (!s_.state.VirtualMode) s_.fs.BeginJournal(RunTitle(s_.state, lines));
  if (RunScriptPass(s_, lines)) front_.HideScriptWindow();
}

void RunControl::InteractiveBranch() {
  RunState& st = s_.state;
  ClearStatus(s_);
  st.DoneTotal = 0;
  ClearRecent(s_);
  ClearResults(s_);
  // Exclude mode applies to one run only.
  if (front_.ExcludeChecked()) st.ExcludeRun = true;
  if (!st.VirtualMode) s_.fs.BeginJournal(RunTitle(st, std::nullopt));
  SumbraMain(s_);
  st.ExcludeRun = false;
  if (front_.ExcludeChecked()) front_.EndExclude();
  if (st.DoneTotal > 0) {
    if (st.DeleteStep || st.MoveMode) front_.Refresh(PickerList::SourceFiles);
    if (!st.DeleteStep) front_.Refresh(PickerList::DestinationFiles);
    if (st.WithSubDirs) front_.Refresh(PickerList::DestinationFolders);
  }
}

void RunControl::EndOfScript() {
  RunState& st = s_.state;
  st.ScriptMode = false;
  front_.SetEnabled(RunControlItem::MenuFK, true);
  front_.SetEnabled(RunControlItem::MenuME, true);
  ReturnToStart();
  st.DesUnconfirmed = true;
  front_.CloseScriptWindow();
}

void RunControl::ReturnToStart() {
  front_.SrcSelect();
  front_.DesSelect();
  front_.SelectMode(0);
  ModeChoice(s_, front_.SelectedMode());
  front_.SetEnabled(RunControlItem::ModeGroup, true);
  LabelsShow();
  ClearScriptStatus(s_);
}

void RunControl::Cancel() {
  RunState& st = s_.state;
  st.StopFlag = kStop;
  st.PauseRemaining = 0;
  if (!st.ScriptMode) return;
  if (running_) {
    cancel_pending_ = true;
    return;
  }
  CancelTeardown();
}

void RunControl::FinishDeferredCancel() {
  if (!cancel_pending_) return;
  cancel_pending_ = false;
  if (s_.state.ScriptMode) CancelTeardown();
}

bool RunControl::CancelTeardown() {
  RunState& st = s_.state;
  // The next keyboard input starts from what was typed.
  if (st.KeyInput && !front_.SaveKeyInput(st.ExeDir + kKeyInputFileName)) return false;
  // Closed before the flags change, so its save prompt still knows what it holds.
  front_.CloseScriptWindow();
  st.ScriptMode = false;
  st.KeyInput = false;
  st.ShowInputAgain = false;
  front_.SetEnabled(RunControlItem::MenuFR, true);
  front_.SetEnabled(RunControlItem::MenuFK, true);
  front_.SetEnabled(RunControlItem::MenuME, true);
  ReturnToStart();
  st.DesUnconfirmed = true;
  return true;
}

void RunControl::ChooseMode() {
  RunState& st = s_.state;
  if (st.ScriptMode) return;
  ModeChoice(s_, front_.SelectedMode());
  front_.ShowDestination(!st.DeleteStep);
  LabelsShow();
}

void RunControl::SetVirtualMode(bool on) {
  RunState& st = s_.state;
  st.VirtualMode = on;
  st.VirtualPrefix = VirtualPrefixFor(on);
  if (!on && st.DeleteStep) s_.host.Inform(sjis::Cp932("削除実行します"));
  // Once keyboard input has run, the caption keeps offering to show it again.
  if (st.KeyInput && !st.ShowInputAgain) SetStartCaption(StartCaption::KeyInput);
  if (st.ScriptMode && !st.KeyInput) SetStartCaption(StartCaption::FileScript);
  if (!st.ScriptMode) LabelsShow();
}

void RunControl::ScriptFileLoaded() {
  EnterScriptState(StartCaption::FileScript);
  s_.status.Set(kScriptDoneLine, StatusColor::Notice, sjis::Cp932("ファイルを実行します"));
}

void RunControl::ScriptLinesLoaded() { EnterScriptState(StartCaption::FileScript); }

void RunControl::KeyInputLoaded() {
  RunState& st = s_.state;
  st.KeyInput = true;
  st.ScriptChecked = true;
  front_.SetEnabled(RunControlItem::MenuFR, false);
  EnterScriptState(StartCaption::KeyInput);
  s_.status.Set(kScriptDoneLine, StatusColor::Notice, sjis::Cp932("ｷｰﾎﾞｰﾄﾞ入力を実行します"));
}

// Both kinds of script: the mode group and exclude mode rest while the script sets each
// line's mode, and only the other kind's menu item is locked.
void RunControl::EnterScriptState(StartCaption caption) {
  RunState& st = s_.state;
  st.ScriptMode = true;
  if (caption == StartCaption::FileScript) front_.SetEnabled(RunControlItem::MenuFK, false);
  front_.SetEnabled(RunControlItem::MenuME, false);
  front_.SetEnabled(RunControlItem::ModeGroup, false);
  SetStartCaption(caption);
  ClearStatus(s_);
}

void RunControl::LabelsShow() {
  front_.ShowHeaderLines(SourceLineText(s_.state), DestinationLineText(s_.state));
  SetStartCaption(StartCaption::Transfer);
}

bool RunControl::CloseRequested() {
  if (!running_) return true;
  // The pass stops after the file in hand and the window closes once the Start is over, so
  // no pass is ever left half-done by the window going away.
  close_pending_ = true;
  Cancel();
  return false;
}

void RunControl::SetStartCaption(StartCaption caption) {
  front_.SetStartCaption(StartCaptionText(s_.state, caption));
}

}  // namespace sumbra

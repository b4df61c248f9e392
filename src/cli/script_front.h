// Run control's front end on the command line: the script is the lines it was given, there
// are no pickers and no windows, and Ctrl-C between the check pass and the run pass
// cancels the run before it begins.
#pragma once

#include <string>
#include <vector>

#include "session/run_control_front.h"

namespace sumbra::cli {

class ScriptFront : public RunControlFront {
 public:
  explicit ScriptFront(std::vector<std::string> lines) : lines_(std::move(lines)) {}

  // True when the run pass was cancelled before it began.
  bool CancelledBeforeRun() const { return cancelled_before_run_; }

  void ShowScriptWindow() override {}
  void HideScriptWindow() override {}
  void CloseScriptWindow() override {}
  bool ScriptModified() const override { return false; }
  std::optional<std::vector<std::string>> ScriptLines() override { return lines_; }
  // Never asked: the command line has no keyboard input.
  bool SaveKeyInput(const std::string&) override { return true; }
  void SrcSelect() override {}
  void DesSelect() override {}
  void Refresh(PickerList) override {}
  int SelectedMode() const override { return 0; }
  void SelectMode(int) override {}
  void ShowDestination(bool) override {}
  bool ExcludeChecked() const override { return false; }
  void EndExclude() override {}
  void ShowHeaderLines(const std::string&, const std::string&) override {}
  void SetStartCaption(const std::string&) override {}
  void SetEnabled(RunControlItem, bool) override {}
  void LockForRun(bool) override {}
  void Close() override {}
  bool GoOnToRunPass() override;

 private:
  std::vector<std::string> lines_;  // CP932
  bool cancelled_before_run_ = false;
};

}  // namespace sumbra::cli

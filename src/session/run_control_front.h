// What run control needs from the front end that drives it: the script window, the pickers,
// the mode group, the exclude check and the controls whose texts and enabled states show the
// state run control is in. The main window implements it over its widgets; the command line
// over its script lines, with no pickers; a test over real files, recording every call.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sumbra {

// The controls run control enables and disables.
enum class RunControlItem {
  MenuFR,     // load a script file
  MenuFK,     // keyboard input
  MenuME,     // exclude mode
  MenuOD,     // the results again
  ModeGroup,  // RadioGroup1
};

// The lists a run may have changed, refreshed after it (a refresh re-reads the list and runs
// its change handling).
enum class PickerList { SourceFiles, DestinationFiles, DestinationFolders };

class RunControlFront {
 public:
  virtual ~RunControlFront() = default;

  // The script window. Hiding it (the end of a pass that was not stopped) and closing it
  // (the end of a script, Cancel) both run its save prompt for an edited script file.
  virtual void ShowScriptWindow() = 0;
  virtual void HideScriptWindow() = 0;
  virtual void CloseScriptWindow() = 0;
  // True when the user changed the script since it was loaded or last checked.
  virtual bool ScriptModified() const = 0;
  // The script's lines (CP932); nothing when the text cannot be taken as a script (the
  // front end has told the user why).
  virtual std::optional<std::vector<std::string>> ScriptLines() = 0;
  // Writes the lines to dos_path, replacing it; false (the user told) when that failed.
  virtual bool SaveKeyInput(const std::string& dos_path) = 0;

  // The pickers into SrcDir, SrcFile and DesDir.
  virtual void SrcSelect() = 0;
  virtual void DesSelect() = 0;
  virtual void Refresh(PickerList list) = 0;

  // The mode group. Selecting an item that was not selected runs its click handling, which
  // comes back to RunControl::ChooseMode.
  virtual int SelectedMode() const = 0;
  virtual void SelectMode(int index) = 0;
  // The destination picker and line, hidden in delete mode.
  virtual void ShowDestination(bool shown) = 0;

  // Exclude mode: whether it is checked; unchecking it after the one run it applies to.
  virtual bool ExcludeChecked() const = 0;
  virtual void EndExclude() = 0;

  // Texts (CP932) and enabled states.
  virtual void ShowHeaderLines(const std::string& source, const std::string& destination) = 0;
  virtual void SetStartCaption(const std::string& caption) = 0;
  virtual void SetEnabled(RunControlItem item, bool enabled) = 0;

  // Held for the length of one Start: every control that could start a second pass or change
  // what the pass reads is locked, Cancel stays live.
  virtual void LockForRun(bool locked) = 0;
  // A close asked for during a Start, carried out once it is over.
  virtual void Close() = 0;
  // Asked once a check pass passed and its run pass is to follow in the same Start. A front
  // end whose cancel does not come as an event during the pass (a signal) answers false when
  // one came; the run pass is then cancelled before it begins.
  virtual bool GoOnToRunPass() { return true; }
};

}  // namespace sumbra

// Run control: what Start, Cancel, the mode group, virtual mode and loading a script do, as
// one sequence for every front end. The interactive run, the two passes of a script with its
// pauses, keyboard input and its re-show, the end of a script, and a Cancel or a close that
// comes while a pass runs and is carried out once the pass has stopped. The folder listing
// is held the same way.
#pragma once

#include <string>

#include "session/captions.h"
#include "session/run_control_front.h"
#include "state/session.h"

namespace sumbra {

class RunControl {
 public:
  RunControl(Session& session, RunControlFront& front);
  RunControl(const RunControl&) = delete;
  RunControl& operator=(const RunControl&) = delete;

  // BtnStartClick. A Start asked for while one is being handled (a click queued inside a
  // pass) starts nothing.
  void Start();
  // MenuOLSrcClick and MenuOLDesClick: the folder listing (folder CP932). It lets events be
  // handled, so it is held like a Start: nothing else starts meanwhile, and a close waits
  // for its end. Afterwards the results-again item is disabled.
  void ListFolder(const std::string& folder);
  // BtnCancelClick. During a Start the script teardown waits until the pass has stopped: it
  // would change the folders and the mode under the file in hand.
  void Cancel();
  // RadioGroup1Click: the front end's selected mode becomes the run's mode (not while a
  // script is loaded, which sets the mode of each line itself).
  void ChooseMode();
  // MenuMVClick, once the front end has toggled its check.
  void SetVirtualMode(bool on);
  // After the front end loaded a script file into the script window (MenuFRClick).
  void ScriptFileLoaded();
  // After the front end loaded script lines from elsewhere (the command line's arguments):
  // the file-script state, without the status line that names a file.
  void ScriptLinesLoaded();
  // After the front end loaded the keyboard input (MenuFKClick): it runs without a check
  // pass until it is edited.
  void KeyInputLoaded();
  // The source line, the destination line and the Start caption of the interactive state.
  void LabelsShow();
  // True when the front end may close now; during a Start the close is carried out at its
  // end, and the pass is cancelled meanwhile.
  bool CloseRequested();

  // True while a Start is being handled.
  bool Running() const { return running_; }

 private:
  class RunScope;

  void CloseIfAsked();
  void StartBody();
  void ScriptBranch();
  void InteractiveBranch();
  void RunPass();
  void EndOfScript();     // R1 to R6
  void ReturnToStart();   // R2 to R5
  bool CancelTeardown();  // false when the keyboard input could not be saved
  void FinishDeferredCancel();
  void EnterScriptState(StartCaption caption);
  void SetStartCaption(StartCaption caption);

  Session& s_;
  RunControlFront& front_;
  bool running_ = false;
  bool cancel_pending_ = false;
  bool close_pending_ = false;
};

}  // namespace sumbra

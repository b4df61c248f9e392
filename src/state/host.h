// What the core needs from whoever drives it (the main window, the command-line front end,
// a test): typed questions, notices, progress, a turn for pending events and the mask box
// text. The core never shows a dialog itself, and asks for no window: the windows listen to
// the models and the run-control front end for that.
#pragma once

#include <string>

#include "platform/dos_fs.h"
#include "state/failure.h"
#include "state/run_progress.h"

namespace sumbra {

// The answers to "is read-only, go on?"; closing the question answers Cancel.
enum class ReadOnlyAnswer { Yes, No, All, Cancel };

class Host {
 public:
  virtual ~Host() = default;

  // The read-only question of a copy or delete whose target is read-only (CP932 text).
  virtual ReadOnlyAnswer AskReadOnly(const std::string& text) = 0;
  // An OK / Cancel confirmation (the destination, deleting every file of a folder): true
  // for OK. Closing the question is Cancel.
  virtual bool Confirm(const std::string& text) = 0;
  // A message the user acknowledges with OK; the run goes on as it decided already.
  virtual void Inform(const std::string& text) = 0;
  // The same in the error style: input the run cannot take (a date that is no date).
  virtual void Error(const std::string& text) = 0;
  // A failure of the run: the described failure message, and why it failed in the user's
  // words (CP932, empty when not known). A front end shows the reason where people look
  // (the CLI on the next line of stderr, the windows in the status bar); the message box
  // itself stays the described one.
  virtual void Failure(const FailureRecord& failure) { Inform(FailureText(failure)); }
  // Lets every pending event be handled, then returns (a Cancel click sets StopFlag here).
  virtual void ProcessMessages() = 0;
  // The text of the source mask box Edit1, CP932.
  virtual std::string MaskText() const = 0;
  // A CP932 note of the run about an entry, naming entries by their DOS paths.
  virtual void Notice(const std::string& text) = 0;
  // A note from the file system about an entry it could not hand out as it stands, naming
  // host paths; a front end that shows those its own way takes them from the record.
  virtual void NoticeOfEntry(const platform::NoticeText& notice) { Notice(notice.text); }
  // How far the Start has got. The pass calls it at most about ten times a second, and once
  // at its end; always before the event turn that follows.
  virtual void Progress(const RunProgress& progress) { (void)progress; }
};

}  // namespace sumbra

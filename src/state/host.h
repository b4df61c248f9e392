// What the core needs from whoever drives it (the main window, the command-line front end,
// a test): modal questions, a turn for pending events, the mask box text, and a few windows.
// The core never shows a dialog itself.
#pragma once

#include <cstdint>
#include <string>

namespace sumbra {

enum class BoxStyle { Confirmation, Error };
enum class BoxButtons { Ok, OkCancel, YesNoCancelAll };
enum class BoxAnswer { Ok, Cancel, Yes, No, All };

class Host {
 public:
  virtual ~Host() = default;

  // A modal message box with a CP932 text. Closing the box answers Cancel where Cancel is
  // offered, else Ok.
  virtual BoxAnswer MessageBox(const std::string& text, BoxStyle style, BoxButtons buttons) = 0;
  // A failure of the run: the described failure message, and why it failed in the user's
  // words (CP932, empty when not known). A front end shows the reason where people look
  // (the CLI on the next line of stderr, the windows in the status bar); the message box
  // itself stays the described one.
  virtual void Failure(const std::string& text, const std::string& reason) {
    (void)reason;
    MessageBox(text, BoxStyle::Confirmation, BoxButtons::Ok);
  }
  // Lets every pending event be handled, then returns (a Cancel click sets StopFlag here).
  virtual void ProcessMessages() = 0;
  // The text of the source mask box Edit1, CP932.
  virtual std::string MaskText() const = 0;
  // Brings the results window up (the core has set the row count already).
  virtual void ShowResultsWindow() = 0;
  // Hides the script window at the end of a script pass that was not stopped.
  virtual void HideScriptWindow() = 0;
  // A CP932 note from the file system about an entry it could not hand out as it stands.
  virtual void Notice(const std::string& text) = 0;
  // Progress inside one large file copy; called between chunks, before ProcessMessages.
  virtual void FileProgress(std::uint64_t copied, std::uint64_t total) {
    (void)copied;
    (void)total;
  }
};

}  // namespace sumbra

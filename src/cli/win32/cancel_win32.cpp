// Cancel on a Windows console: Ctrl-C, Ctrl-Break and closing the window ask for it, as the
// signals do on POSIX.
#include <windows.h>

#include <atomic>

#include "cli/cancel.h"

namespace sumbra::cli {

namespace {

std::atomic<bool> cancel_flag{false};

// Runs on a thread of its own that the system starts; the pass sees the flag after the
// file in hand. TRUE: handled, the process is not ended at once.
BOOL WINAPI OnConsoleControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
      cancel_flag = true;
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void InstallCancelHandlers() { ::SetConsoleCtrlHandler(OnConsoleControl, TRUE); }

bool CancelRequested() { return cancel_flag; }

void RequestCancel() { cancel_flag = true; }

}  // namespace sumbra::cli

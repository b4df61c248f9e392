// Cancel on a Windows console: Ctrl-C, Ctrl-Break and closing the window ask for it, as the
// signals do on POSIX, and a second one abandons the file in hand.
#include <windows.h>

#include <atomic>

#include "cli/cancel.h"

namespace sumbra::cli {

namespace {

// How many cancel events came, counted up to two: all that is told apart.
std::atomic<int> cancel_count{0};

// Runs on a thread of its own that the system starts; the pass sees the flag after the
// file in hand. TRUE: handled, the process is not ended at once.
BOOL WINAPI OnConsoleControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
      if (cancel_count < 2) ++cancel_count;
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void InstallCancelHandlers() { ::SetConsoleCtrlHandler(OnConsoleControl, TRUE); }

bool CancelRequested() { return cancel_count != 0; }

bool AbandonRequested() { return cancel_count >= 2; }

void RequestCancel() {
  int none = 0;
  cancel_count.compare_exchange_strong(none, 1);
}

}  // namespace sumbra::cli

#include "cli/cancel.h"

#include <csignal>

namespace sumbra::cli {

namespace {

volatile std::sig_atomic_t cancel_flag = 0;

extern "C" void OnCancelSignal(int) { cancel_flag = 1; }

}  // namespace

void InstallCancelHandlers() {
  struct sigaction action {};
  action.sa_handler = OnCancelSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);

  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

bool CancelRequested() { return cancel_flag != 0; }

void RequestCancel() { cancel_flag = 1; }

}  // namespace sumbra::cli

#include "cli/cancel.h"

#include <csignal>
#include <initializer_list>

namespace sumbra::cli {

namespace {

// How many cancel signals came, counted up to two: all that is told apart.
volatile std::sig_atomic_t cancel_count = 0;

extern "C" void OnCancelSignal(int) {
  if (cancel_count < 2) cancel_count = cancel_count + 1;
}

}  // namespace

void InstallCancelHandlers() {
  struct sigaction action {};
  action.sa_handler = OnCancelSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    // A signal ignored from the start stays ignored: nohup, or a job started in the
    // background by a shell without job control, asked for exactly that.
    struct sigaction current {};
    if (sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
      continue;
    }
    sigaction(signal_number, &action, nullptr);
  }

  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

bool CancelRequested() { return cancel_count != 0; }

bool AbandonRequested() { return cancel_count >= 2; }

void RequestCancel() {
  if (cancel_count == 0) cancel_count = 1;
}

}  // namespace sumbra::cli

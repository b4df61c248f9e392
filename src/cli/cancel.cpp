#include "cli/cancel.h"

#include <csignal>
#include <initializer_list>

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

bool CancelRequested() { return cancel_flag != 0; }

void RequestCancel() { cancel_flag = 1; }

}  // namespace sumbra::cli

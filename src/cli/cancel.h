// Ctrl-C is Cancel, and so are SIGTERM (what service managers and timeouts send) and SIGHUP
// (the terminal went away): the handler only raises a flag, which the host turns into
// StopFlag the next time the pass lets events be handled, so the file in hand is finished
// and the summary is still written. A second signal means "now": the file in hand is
// abandoned between two chunks, its old destination kept as it was.
#pragma once

namespace sumbra::cli {

// Installs the handlers without SA_RESTART, so a blocking read of an answer from the
// terminal returns at once. SIGPIPE is ignored: a closed output is noticed by the writer.
void InstallCancelHandlers();
bool CancelRequested();
// True from the second signal on.
bool AbandonRequested();
// For causes other than a signal, such as an output that can no longer be written.
void RequestCancel();

}  // namespace sumbra::cli

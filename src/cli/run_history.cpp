/*
 * Lists the recorded runs and undoes one of them, turning the outcome into an exit code. What was
 * listed or put back goes to stdout, while notices, changes left alone and failures go to stderr.
 */
#include "cli/run_history.h"

#include <ctime>
#include <iostream>
#include <optional>

#include "cli/cli_options.h"
#include "cli/terminal.h"
#include "platform/run_journal.h"
#include "platform/run_undo.h"

namespace sumbra::cli {
namespace {

// Gives local time. A four-digit year makes 19 characters and a terminator, which fit in the 32.
std::string DateText(std::time_t at) {
  std::tm parts{};
  ::localtime_r(&at, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
  return text;
}

}  // namespace

int ListRunsCommand() {
  for (const platform::RunSummary& run : platform::ListRuns()) {
    std::cout << run.id << "  " << DateText(run.started) << "  "
              << platform::StepCountsText(run.steps) << "  " << run.title << "\n";
  }
  std::cout.flush();
  return kExitDone;
}

int UndoCommand(const std::string& name) {
  std::optional<platform::RunSummary> run;
  // Nothing to undo counts as a stopped run, but a name that matches no run is a usage error.
  if (name.empty()) {
    run = platform::NewestRun();
    if (!run) {
      ErrorLine("sumbra-cli: 元に戻せる実行がありません");
      return kExitStopped;
    }
  } else {
    run = platform::ReadRun(name);
    if (!run) {
      ErrorLine("sumbra-cli: RUN \"" + name + "\": no such run (sumbra-cli runs lists them)");
      return kExitUsage;
    }
  }
  ErrorLine("元に戻します: " + run->id + "  " + run->title);
  platform::UndoReport report = platform::UndoRun(*run);
  for (const std::string& line : report.done) std::cout << line << "\n";
  // ErrorLine writes straight to the descriptor, past the buffer of cout, so without this flush
  // the lines below could come out first.
  std::cout.flush();
  for (const std::string& line : report.left) ErrorLine(line);
  for (const std::string& line : report.failed) ErrorLine("sumbra-cli: " + line);
  if (!report.undo_id.empty()) ErrorLine("この取り消しも記録しました: " + report.undo_id);
  // A failure outranks changes left alone: one failed and two left give kExitStopped, not
  // kExitLeftOut.
  if (!report.failed.empty()) return kExitStopped;
  return report.left.empty() ? kExitDone : kExitLeftOut;
}

}  // namespace sumbra::cli

#include "cli/commands.h"

#include <cerrno>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "app/settings.h"
#include "cli/arguments.h"
#include "cli/cancel.h"
#include "cli/cli_host.h"
#include "cli/display_text.h"
#include "cli/drive_use.h"
#include "cli/progress_line.h"
#include "cli/result_stream.h"
#include "cli/run_history.h"
#include "cli/script_file.h"
#include "cli/script_front.h"
#include "cli/status_echo.h"
#include "cli/terminal.h"
#include "platform/error_reason.h"
#include "platform/host_fs.h"
#include "platform/profile.h"
#include "platform/regular_file.h"
#include "platform/sjis.h"
#include "results/directory_disp.h"
#include "session/run_control.h"
#include "state/session.h"

namespace sumbra::cli {

namespace {

// A run that reached its end but could not reach every entry it was given (each one named on
// stderr already) must not look like one that did: a nightly job checks the code alone.
int LeftOutOrDone(const RunState& state) { return state.LeftOut > 0 ? kExitLeftOut : kExitDone; }

int Refuse(const std::string& message) {
  ErrorLine("sumbra-cli: " + message);
  return kExitUsage;
}

// The settings file must be a regular file the reader can take whole; empty when it is.
std::string IniFileProblem(const std::string& path) {
  using platform::FileReadStatus;
  switch (platform::ReadRegularFile(path, platform::kMaxProfileFileBytes).status) {
    case FileReadStatus::kRead:
      return {};
    case FileReadStatus::kFolder:
      return "it is a folder";
    case FileReadStatus::kNotRegular:
      return "it is no regular file (a FIFO, socket or device)";
    case FileReadStatus::kTooLarge:
      return "it is larger than " + std::to_string(platform::kMaxProfileFileBytes >> 10) +
             " KiB, too large for a settings file";
    default:
      return "no such readable file";
  }
}

// PAUSE: the next press of Start is Enter on a terminal; without one the run goes on.
bool GoOnAfterPause() {
  if (CancelRequested()) return false;
  if (!StdinIsTerminal()) {
    ErrorLine("PAUSE: 標準入力が端末ではないので続けます");
    return true;
  }
  WriteStderr("PAUSE: Enter で続けます、Ctrl-C で中止します ");
  std::string reply;
  return ReadStdinLine(reply) != ReadResult::Cancelled;
}

// Start on a loaded script, through run control as the Start button does it: a check pass
// and, when it passes, the run pass; each PAUSE suspends it until the next Start.
int RunScript(Session& s, ResultStream& results, const std::vector<std::string>& lines,
              bool from_file) {
  RunState& state = s.state;
  ScriptFront front(lines);
  RunControl control(s, front);
  if (from_file) {
    control.ScriptFileLoaded();
  } else {
    control.ScriptLinesLoaded();
  }
  control.Start();
  while (state.ScriptMode && state.PauseRemaining > 0) {
    results.Flush();
    if (!GoOnAfterPause()) {
      control.Cancel();
      ErrorLine("sumbra-cli: PAUSE で中止しました");
      return kExitStopped;
    }
    control.Start();
  }
  results.FlushAll();
  if (front.CancelledBeforeRun() || !state.ScriptChecked) return kExitStopped;
  return LeftOutOrDone(state);
}

}  // namespace

int RunCli(const CliOptions& options) {
  if (options.command == Command::Runs) return ListRunsCommand();
  if (options.command == Command::Undo) return UndoCommand(options.run);
  InstallCancelHandlers();

  // The settings file is only read: the CLI leaves the desktop program's settings alone.
  std::optional<platform::ProfileFile> profile;
  platform::DriveMap drives = platform::DefaultDriveMap();
  std::map<char, int> refused_drives;
  std::set<char> links_out;
  if (!options.ini_file.empty()) {
    if (std::string problem = IniFileProblem(options.ini_file); !problem.empty()) {
      return Refuse("--ini " + QuotedArgument(options.ini_file) + ": " + problem);
    }
    profile.emplace(options.ini_file);
    for (const platform::RefusedProfileLine& line : profile->RefusedLines()) {
      ErrorLine("sumbra-cli: --ini " + QuotedArgument(options.ini_file) + " line " +
                std::to_string(line.number) + ": holds a control byte, not read");
    }
    drives = platform::DriveMapFromProfile(*profile);
    refused_drives = platform::RefusedDriveLines(*profile);
    links_out = platform::LinksOutFromProfile(*profile);
  }
  if (std::string refused =
          RefusedDriveUse(DrivesOfArguments(options), refused_drives, options.ini_file);
      !refused.empty()) {
    return Refuse(refused);
  }
  if (std::string error = AddDriveMappings(options.drives, drives); !error.empty()) {
    return Refuse(error);
  }
  Checked<std::string> mask = Cp932Argument(options.mask, "--mask");
  if (!mask.value) return Refuse(mask.error);

  std::unique_ptr<platform::DosFs> host_fs = platform::MakeHostFs(drives, links_out);
  platform::DosFs& fs = *host_fs;
  CliHost host(options.answer, *mask.value);
  Session session(fs, host);
  RunState& state = session.state;
  if (profile) ReadSettings(*profile, state);
  state.VirtualMode = options.virtual_mode.value_or(state.VirtualMode);
  state.VirtualPrefix = VirtualPrefixFor(state.VirtualMode);
  state.KeepOld = options.keep_old.value_or(state.KeepOld);
  state.Jobs = options.jobs.value_or(state.Jobs);
  state.AttrMask = options.attr_mask.value_or(state.AttrMask);
  state.SortOrder = options.sort_order.value_or(state.SortOrder);

  // Relative paths in scripts mean the folder the command was started in, as they did when
  // the program was started from a folder.
  std::error_code ec;
  if (auto here = fs.DosPathOf(Utf8OfHostPath(std::filesystem::current_path(ec))); here && !ec) {
    fs.SetCurrentDir(*here);
  }

  // Every argument is checked before anything runs, so a refused one changes nothing.
  std::vector<std::string> lines;
  std::string folder;
  switch (options.command) {
    case Command::Run: {
      Checked<std::string> host_path = HostPathArgument(fs, options.script_file, "SCRIPT");
      if (!host_path.value) return Refuse(host_path.error);
      std::string error;
      if (!ReadScriptFile(*host_path.value, lines, error)) {
        return Refuse("SCRIPT " + QuotedArgument(options.script_file) + ": " + error);
      }
      break;
    }
    case Command::Exec:
      for (std::size_t i = 0; i < options.lines.size(); ++i) {
        Checked<std::string> line =
            Cp932Argument(options.lines[i], "LINE " + std::to_string(i + 1));
        if (!line.value) return Refuse(line.error);
        lines.push_back(std::move(*line.value));
      }
      break;
    case Command::List: {
      Checked<std::string> dos = DosPathArgument(fs, options.folder, "FOLDER");
      if (!dos.value) return Refuse(dos.error);
      // Asked of the drives, not of the host: a folder is what the file system can reach.
      if (!fs.FolderIdentityOf(*dos.value)) {
        // A folder that is there but cannot be reached (a link out of the drive, no right to
        // enter it) is told as that: "no such folder" would send the user looking for a typo.
        platform::DosError why;
        if (fs.FileGetAttr(*dos.value, &why) < 0 && why.code != 0 && why.code != ENOENT &&
            why.code != ENOTDIR) {
          return Refuse("FOLDER " + QuotedArgument(options.folder) + ": " +
                        DisplayText(platform::ErrorReason(why.code)));
        }
        return Refuse("FOLDER " + QuotedArgument(options.folder) + ": no such folder");
      }
      folder = std::move(*dos.value);
      break;
    }
    case Command::Runs:
    case Command::Undo:
      break;  // handled before any drive was set up
  }

  if (std::string refused = RefusedDriveUse(DrivesOfLines(lines), refused_drives, options.ini_file);
      !refused.empty()) {
    return Refuse(refused);
  }

  // On a terminal the progress line tells what the pass is at, so the status lines that only
  // repeat it or the rows are left out there; a file or a pipe gets them all, for the log.
  const bool stderr_terminal = StderrIsTerminal();
  ProgressLine progress(session, stderr_terminal && !options.quiet);
  ResultStream results(session, options.format, progress);
  StatusEcho status(session, results,
                    options.quiet     ? StatusShown::ErrorsOnly
                    : stderr_terminal ? StatusShown::NotRepeated
                                      : StatusShown::All);
  host.Attach(&state, &results, &progress);
  BeforeStderr before_stderr([&] {
    results.Flush();
    progress.Hide();
  });

  if (options.command == Command::List) {
    platform::DosError search_failure;
    ListingOutcome outcome = DirectoryDisp(session, folder, &search_failure);
    results.FlushAll();
    if (outcome == ListingOutcome::kStopped) {
      ErrorLine("sumbra-cli: 中止しました");
      return kExitStopped;
    }
    if (outcome == ListingOutcome::kNotSearched) {
      return Refuse("FOLDER " + QuotedArgument(options.folder) + ": " +
                    DisplayText(search_failure.Reason()));
    }
    return LeftOutOrDone(state);
  }
  return RunScript(session, results, lines, options.command == Command::Run);
}

}  // namespace sumbra::cli

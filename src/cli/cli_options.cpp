/*
 * Defines the command line of sumbra-cli with CLI11 and turns it into a CliOptions. The parser
 * writes plain values straight into the result, while words and paired flags land in OptionWords
 * first and are translated once parsing has succeeded. Settings that were not given keep what the
 * CliOptions held before, so the caller can still tell them from given ones. Refused arguments are
 * echoed on stderr through ArgumentText.
 */
#include "cli/cli_options.h"

#include <CLI/CLI.hpp>
#include <cctype>
#include <iostream>
#include <map>
#include <sstream>

#include "cli/display_text.h"
#include "cli/terminal.h"
#include "engine/copy_workers.h"
#include "sumbra_version.h"

namespace sumbra::cli {

namespace {

// The words of the options that take one of a few words, before they become values.
struct OptionWords {
  // The defaults of answer and format must be words their checks accept, because they are
  // translated like typed ones. An empty sort means the option was not given.
  std::string answer = "cancel";
  std::string format = "text";
  std::string sort;
  // Each choice has two flags, so that neither being set remains a third state: nothing was said
  // on the command line.
  bool real = false;
  bool virtual_mode = false;
  bool keep = false;
  bool no_keep = false;
};

// The options every command takes. They stand after the command word, so a folder or a
// script line after them is never taken for the value of one.
void AddCommonOptions(CLI::App& command, OptionWords& words, CliOptions& out) {
  // The parser keeps references to words and out and fills them during parse, so both must outlive
  // it. The commands can share one OptionWords because only one command is accepted per call.
  auto* real_flag = command.add_flag("--real", words.real, "change the disk (not a dry run)");
  auto* virtual_flag = command.add_flag("-n,--virtual,--dry-run", words.virtual_mode,
                                        "dry run: report what would be done, change nothing");
  // Giving both flags is a parse error, so the order in which they are applied later doesn't
  // matter.
  real_flag->excludes(virtual_flag);
  auto* keep_flag = command.add_flag("--keep", words.keep,
                                     "a real run moves what it replaces or deletes into the trash");
  auto* no_keep_flag =
      command.add_flag("--no-keep", words.no_keep, "replaced and deleted files are gone for good");
  keep_flag->excludes(no_keep_flag);
  command.add_flag("-q,--quiet", out.quiet,
                   "no status lines and no progress line; errors, failure reasons, prompts and "
                   "the entries left out are still written");
  command.add_option("--ini", out.ini_file, "settings file to read (it is never written)")
      ->type_name("FILE");
  // Each --drive takes exactly one value. A vector option would otherwise go on collecting, and in
  // run --drive S=/data copy.txt the script name would be taken as a second mapping.
  command.add_option("--drive", out.drives, "map drive letter L to host folder DIR (repeatable)")
      ->type_name("L=DIR")
      ->allow_extra_args(false);
  // The check accepts YES as well as yes but leaves the word as typed; ParseOptions lowers it
  // before the lookup.
  command
      .add_option("--answer", words.answer,
                  "answer to the read-only prompt when stdin is no terminal (default cancel)")
      ->check(CLI::IsMember({"yes", "no", "all", "cancel"}, CLI::ignore_case))
      ->type_name("yes|no|all|cancel");
  command
      .add_option("--format", words.format,
                  "result rows as aligned text, or 4 tab-separated UTF-8 columns")
      ->check(CLI::IsMember({"text", "tsv"}, CLI::ignore_case))
      ->type_name("text|tsv");
}

// How many files a real copy works on at once; run and exec copy, a listing does not.
void AddJobsOption(CLI::App& command, CliOptions& out) {
  // Both ends of the range are allowed. 0, the settings file's default for the number of cores, is
  // refused here: leaving the option out is the way to ask for it.
  command
      .add_option("--jobs", out.jobs,
                  "copy up to N files at once (1 to " + std::to_string(kMaxJobs) +
                      "; default: the settings file's Option/Jobs, else the cores it may run "
                      "on, at most 8, and 1 on two or fewer); 1 copies one file after the other")
      ->check(CLI::Range(1, kMaxJobs))
      ->type_name("N");
}

}  // namespace

// Returns nothing when the command is to be run, and otherwise the exit code with which the
// program should end at once, which is also how help and version requests finish.
std::optional<int> ParseOptions(int argc, char** argv, CliOptions& out) {
  CLI::App app{
      "Runs copy scripts, single script lines or a folder listing without the "
      "desktop window, and prints the result table to stdout.",
      "sumbra-cli"};
  // Exactly one command is required, so a call without any is refused.
  app.require_subcommand(1);
  app.set_version_flag("--version", std::string("sumbra-cli ") + kVersion);
  app.footer(
      "run, exec and list take --real | --virtual (-n, --dry-run), --keep | --no-keep, "
      "--quiet, --ini FILE, --drive L=DIR, --answer yes|no|all|cancel and --format text|tsv "
      "after their name, run and exec --jobs N too; sumbra-cli COMMAND --help tells more. "
      "A real run keeps what it "
      "replaces or deletes in the trash and journals its changes: runs lists the runs, undo "
      "puts the last one back (0 all went back, 3 some were left, each named on stderr).\n"
      "Exit code: 0 every selected entry reached its place (or the folder was listed); "
      "1 it stopped (a failed check, a stopped pass, a cancel); 2 bad usage or unreadable "
      "input; 3 it ran to its end but left entries out (read-only files answered no among them), "
      "each named on stderr.");
  OptionWords words;

  CLI::App* run = app.add_subcommand("run", "check pass, then run pass of a script file");
  AddCommonOptions(*run, words, out);
  AddJobsOption(*run, out);
  run->add_option("SCRIPT", out.script_file, "script file (Shift-JIS), a host or DOS path")
      ->required();

  CLI::App* exec = app.add_subcommand("exec", "check pass, then run pass of script lines");
  AddCommonOptions(*exec, words, out);
  AddJobsOption(*exec, out);
  // LINE collects all remaining positional arguments, so a script line with spaces must be quoted
  // in the shell to stay one argument.
  exec->add_option("LINE", out.lines, "one script line per argument")->required();

  CLI::App* list = app.add_subcommand("list", "list the files of a folder");
  AddCommonOptions(*list, words, out);
  list->add_option("FOLDER", out.folder, "folder to list, a host or DOS path")->required();
  list->add_option("--sort", words.sort, "listing order (default: the settings file)")
      ->check(CLI::IsMember({"name", "date", "size"}, CLI::ignore_case))
      ->type_name("name|date|size");
  list->add_option("--mask", out.mask, "file mask, as typed in the mask box (default *.*)")
      ->type_name("MASK");
  // Values are added up: 18 is 16 for folders plus 2 for hidden. The upper limit 63 is the sum of
  // the six lowest bits, 1 to 32.
  list->add_option("--attr", out.attr_mask,
                   "attribute mask: 2 hidden, 4 system, 8 volume label, 16 folders "
                   "(default: the settings file)")
      ->check(CLI::Range(0, 63))
      ->type_name("N");

  // runs and undo get none of the common options, so a --drive or --format after them is refused.
  app.add_subcommand("runs", "list the journaled real runs, newest first");
  CLI::App* undo =
      app.add_subcommand("undo", "undo the last real run, or the run named as runs lists it");
  undo->add_option("RUN", out.run, "the run to undo (default: the last one)");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // The parser's messages quote the argument they refuse: shown like every echoed argument.
    std::ostringstream message;
    // Help and version requests arrive as exceptions too. For those exit prints to stdout and
    // returns 0; for real errors it fills message and returns one of the library's own codes,
    // which is replaced by kExitUsage below.
    int code = app.exit(e, std::cout, message);
    std::istringstream lines(message.str());
    // Splitting first keeps the line breaks of the parser's message out of ArgumentText, which
    // gets one line at a time.
    for (std::string line; std::getline(lines, line);) ErrorLine(ArgumentText(line));
    return code == 0 ? kExitDone : kExitUsage;
  }

  // IsMember took the words in any case; the tables hold them in lower case.
  for (std::string* word : {&words.answer, &words.format, &words.sort}) {
    // The cast matters: tolower is undefined for negative values, which a plain char above 127 can
    // have.
    for (char& c : *word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  const std::map<std::string, ReadOnlyAnswer> answers = {{"yes", ReadOnlyAnswer::Yes},
                                                         {"no", ReadOnlyAnswer::No},
                                                         {"all", ReadOnlyAnswer::All},
                                                         {"cancel", ReadOnlyAnswer::Cancel}};
  // at can't throw here, since the check let only these four words through and the default is one
  // of them.
  out.answer = answers.at(words.answer);
  out.format = words.format == "tsv" ? OutputFormat::Tsv : OutputFormat::Text;
  const std::map<std::string, int> orders = {{"name", 0}, {"date", 1}, {"size", 2}};
  // Without the test, an empty word would make at throw. The numbers must agree with the SortOrder
  // values of the settings file, where name is the default.
  if (!words.sort.empty()) out.sort_order = orders.at(words.sort);
  // Assigned only when a flag was given; an unconditional assignment would hide that the choice
  // was left open.
  if (words.real) out.virtual_mode = false;
  if (words.virtual_mode) out.virtual_mode = true;
  if (words.keep) out.keep_old = true;
  if (words.no_keep) out.keep_old = false;
  if (run->parsed()) out.command = Command::Run;
  if (exec->parsed()) out.command = Command::Exec;
  if (list->parsed()) out.command = Command::List;
  // No pointer to this command was kept, so it is looked up by name. The text must match the one
  // it was added with, because an unknown name throws, and this is outside the try block above.
  if (app.get_subcommand("runs")->parsed()) out.command = Command::Runs;
  if (undo->parsed()) out.command = Command::Undo;
  return std::nullopt;
}

}  // namespace sumbra::cli

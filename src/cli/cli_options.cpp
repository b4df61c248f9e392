#include "cli/cli_options.h"

#include <CLI/CLI.hpp>
#include <map>

namespace sumbra::cli {

std::optional<int> ParseOptions(int argc, char** argv, CliOptions& out) {
  CLI::App app{
      "Runs copy scripts, single script lines or a folder listing without the "
      "desktop window, and prints the result table to stdout.",
      "sumbra-cli"};
  app.require_subcommand(1);
  app.fallthrough();  // the common options may stand before or after the command word

  bool real = false;
  bool virtual_mode = false;
  auto* real_flag = app.add_flag("--real", real, "change the disk (not a dry run)");
  auto* virtual_flag =
      app.add_flag("--virtual", virtual_mode, "dry run: report what would be done, change nothing");
  real_flag->excludes(virtual_flag);
  app.add_option("--ini", out.ini_file, "settings file to read (it is never written)")
      ->type_name("FILE");
  app.add_option("--drive", out.drives, "map drive letter L to host folder DIR (repeatable)")
      ->type_name("L=DIR")
      ->take_all();

  const std::map<std::string, BoxAnswer> answers = {{"yes", BoxAnswer::Yes},
                                                    {"no", BoxAnswer::No},
                                                    {"all", BoxAnswer::All},
                                                    {"cancel", BoxAnswer::Cancel}};
  app.add_option("--answer", out.answer,
                 "answer to the read-only prompt when stdin is no terminal (default cancel)")
      ->transform(CLI::CheckedTransformer(answers, CLI::ignore_case))
      ->type_name("yes|no|all|cancel");
  const std::map<std::string, OutputFormat> formats = {{"text", OutputFormat::Text},
                                                       {"tsv", OutputFormat::Tsv}};
  app.add_option("--format", out.format,
                 "result rows as aligned text, or 4 tab-separated UTF-8 columns")
      ->transform(CLI::CheckedTransformer(formats, CLI::ignore_case))
      ->type_name("text|tsv");

  CLI::App* run = app.add_subcommand("run", "check pass, then run pass of a script file");
  run->add_option("SCRIPT", out.script_file, "script file (Shift-JIS), a host or DOS path")
      ->required();

  CLI::App* exec = app.add_subcommand("exec", "check pass, then run pass of script lines");
  exec->add_option("LINE", out.lines, "one script line per argument")->required();

  CLI::App* list = app.add_subcommand("list", "list the files of a folder");
  list->add_option("FOLDER", out.folder, "folder to list, a host or DOS path")->required();
  const std::map<std::string, int> orders = {{"name", 0}, {"date", 1}, {"size", 2}};
  list->add_option("--sort", out.sort_order, "listing order (default: the settings file)")
      ->transform(CLI::CheckedTransformer(orders, CLI::ignore_case))
      ->type_name("name|date|size");
  list->add_option("--mask", out.mask, "file mask, as typed in the mask box (default *.*)")
      ->type_name("MASK");
  list->add_option("--attr", out.attr_mask,
                   "attribute mask: 2 hidden, 4 system, 8 volume label, 16 folders "
                   "(default: the settings file)")
      ->check(CLI::Range(0, 63))
      ->type_name("N");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    int code = app.exit(e);
    return code == 0 ? kExitDone : kExitUsage;
  }

  if (real) out.virtual_mode = false;
  if (virtual_mode) out.virtual_mode = true;
  if (run->parsed()) out.command = Command::Run;
  if (exec->parsed()) out.command = Command::Exec;
  if (list->parsed()) out.command = Command::List;
  return std::nullopt;
}

}  // namespace sumbra::cli

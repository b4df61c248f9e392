// Runs the built sumbra-cli as a child process, the way a user's shell or cron job does,
// and collects its exit code, stdout and stderr.
#pragma once

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "support/file_rights.h"

namespace sumbra::testing {

struct CliRun {
  int exit_code = -1;  // -1 when the program did not exit normally
  std::string out;     // stdout, UTF-8
  std::string err;     // stderr, UTF-8

  std::vector<std::string> OutLines() const {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

// The child's environment: this one with local time set to UTC, so the dates in result rows
// do not depend on the machine's zone. Built before the fork, so the child only calls exec.
class ChildEnvironment {
 public:
  ChildEnvironment() {
    for (char** entry = environ; *entry; ++entry) {
      if (std::string_view(*entry).substr(0, 3) != "TZ=") entries_.emplace_back(*entry);
    }
    entries_.emplace_back("TZ=UTC");
    for (std::string& entry : entries_) pointers_.push_back(entry.data());
    pointers_.push_back(nullptr);
  }
  char** Get() { return pointers_.data(); }

 private:
  std::vector<std::string> entries_;
  std::vector<char*> pointers_;
};

inline std::vector<char*> ArgvOf(const char* program, std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program));
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  return argv;
}

inline int ExitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

inline std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// How a child is started: where its standard streams go and what it runs under.
struct ChildSetup {
  int in = -1;   // stdin; -1 is /dev/null
  int out = -1;  // stdout; -1 is /dev/null
  int err = -1;  // stderr; -1 is /dev/null
  // The parent's ends of pipes: a child that kept a pipe's write end open would keep its
  // reader from ever seeing the end of the data.
  std::vector<int> close_in_child = {};
  const std::filesystem::path* cwd = nullptr;  // the working folder; this one when null
  // The program run: the build's sumbra-cli when null, else a copy of it (ReachableCopy).
  const std::filesystem::path* program = nullptr;
  rlim_t address_space = 0;  // a limit of the child's address space; 0 none
  // When set, the child runs on a new pseudo-terminal (its stdin, stdout and stderr; of the
  // streams above only a given stdout is used) and this receives the terminal's master side.
  int* terminal = nullptr;
  // When set, the child runs without root's file rights (file_rights.h), as an ordinary
  // user's run would meet a folder it may not write.
  bool without_file_rights = false;
};

// Starts sumbra-cli with the arguments and returns its pid. Everything the child needs is
// built before the fork, so the child only redirects and calls exec.
inline pid_t StartCli(std::vector<std::string> args, const ChildSetup& setup = {}) {
  std::vector<char*> argv = ArgvOf(setup.program ? setup.program->c_str() : SUMBRA_CLI, args);
  ChildEnvironment env;
  const pid_t pid =
      setup.terminal ? ::forkpty(setup.terminal, nullptr, nullptr, nullptr) : ::fork();
  if (pid == 0) {
    if (setup.cwd && ::chdir(setup.cwd->c_str()) != 0) ::_exit(126);
    if (!setup.terminal) {
      const int null_fd = ::open("/dev/null", O_RDWR);
      ::dup2(setup.in >= 0 ? setup.in : null_fd, STDIN_FILENO);
      ::dup2(setup.out >= 0 ? setup.out : null_fd, STDOUT_FILENO);
      ::dup2(setup.err >= 0 ? setup.err : null_fd, STDERR_FILENO);
    } else if (setup.out >= 0) {
      ::dup2(setup.out, STDOUT_FILENO);
    }
    for (int fd : setup.close_in_child) ::close(fd);
    if (setup.without_file_rights) DropFileRightsForGood();
    if (setup.address_space != 0) {
      const rlimit limit{setup.address_space, setup.address_space};
      ::setrlimit(RLIMIT_AS, &limit);
    }
    // The alarm outlives the exec: a run that hangs is killed and fails its test, instead of
    // stopping the whole suite.
    ::alarm(60);
    ::execve(argv[0], argv.data(), env.Get());
    ::_exit(127);
  }
  if (pid < 0) throw std::runtime_error("fork failed");
  return pid;
}

// Waits for a child StartCli started; its exit code, or -1 when it did not exit normally.
inline int WaitForCli(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return ExitCodeOf(status);
}

// Runs sumbra-cli with the arguments; stdin is /dev/null, or a pipe that carries stdin_text
// when one is given; the working folder is this one, or cwd when given; the program is the
// build's sumbra-cli, or program when given. stdout and stderr go to files so that nothing
// blocks. without_file_rights: as in ChildSetup.
inline CliRun RunCli(std::vector<std::string> args, const std::string* stdin_text = nullptr,
                     const std::filesystem::path* cwd = nullptr,
                     const std::filesystem::path* program = nullptr,
                     bool without_file_rights = false) {
  char out_name[] = "/tmp/sumbra-cli-out-XXXXXX";
  char err_name[] = "/tmp/sumbra-cli-err-XXXXXX";
  int out_fd = ::mkstemp(out_name);
  int err_fd = ::mkstemp(err_name);
  int in_pipe[2] = {-1, -1};
  if (stdin_text && ::pipe(in_pipe) != 0) throw std::runtime_error("pipe failed");

  ChildSetup setup{.in = in_pipe[0],
                   .out = out_fd,
                   .err = err_fd,
                   .cwd = cwd,
                   .program = program,
                   .without_file_rights = without_file_rights};
  if (stdin_text) setup.close_in_child = {in_pipe[1]};
  const pid_t pid = StartCli(std::move(args), setup);
  if (stdin_text) {
    ::close(in_pipe[0]);
    std::string_view rest(*stdin_text);
    while (!rest.empty()) {
      ssize_t n = ::write(in_pipe[1], rest.data(), rest.size());
      if (n <= 0) break;
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
    ::close(in_pipe[1]);
  }
  CliRun run;
  run.exit_code = WaitForCli(pid);
  ::close(out_fd);
  ::close(err_fd);
  run.out = ReadWhole(out_name);
  run.err = ReadWhole(err_name);
  std::filesystem::remove(out_name);
  std::filesystem::remove(err_name);
  return run;
}

}  // namespace sumbra::testing

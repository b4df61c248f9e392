// Runs the built sumbra-cli as a child process, the way a user's shell or cron job does,
// and collects its exit code, stdout and stderr.
#pragma once

#include <fcntl.h>
#include <signal.h>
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

inline std::vector<char*> ArgvOf(std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(SUMBRA_CLI));
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  return argv;
}

inline int ExitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

inline std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs sumbra-cli with the arguments; stdin is /dev/null, or a pipe that carries stdin_text
// when one is given; the working folder is this one, or cwd when given. stdout and stderr go
// to files so that nothing blocks.
inline CliRun RunCli(std::vector<std::string> args, const std::string* stdin_text = nullptr,
                     const std::filesystem::path* cwd = nullptr) {
  char out_name[] = "/tmp/sumbra-cli-out-XXXXXX";
  char err_name[] = "/tmp/sumbra-cli-err-XXXXXX";
  int out_fd = ::mkstemp(out_name);
  int err_fd = ::mkstemp(err_name);
  int in_pipe[2] = {-1, -1};
  if (stdin_text && ::pipe(in_pipe) != 0) throw std::runtime_error("pipe failed");

  std::vector<char*> argv = ArgvOf(args);
  ChildEnvironment env;
  pid_t pid = ::fork();
  if (pid == 0) {
    if (cwd && ::chdir(cwd->c_str()) != 0) ::_exit(126);
    int in_fd = stdin_text ? in_pipe[0] : ::open("/dev/null", O_RDONLY);
    ::dup2(in_fd, STDIN_FILENO);
    ::dup2(out_fd, STDOUT_FILENO);
    ::dup2(err_fd, STDERR_FILENO);
    if (stdin_text) {
      ::close(in_pipe[1]);
    }
    // The alarm outlives the exec: a run that hangs is killed and fails its test, instead of
    // stopping the whole suite.
    ::alarm(60);
    ::execve(argv[0], argv.data(), env.Get());
    ::_exit(127);
  }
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
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(out_fd);
  ::close(err_fd);
  CliRun run;
  run.exit_code = ExitCodeOf(status);
  run.out = ReadWhole(out_name);
  run.err = ReadWhole(err_name);
  std::filesystem::remove(out_name);
  std::filesystem::remove(err_name);
  return run;
}

}  // namespace sumbra::testing

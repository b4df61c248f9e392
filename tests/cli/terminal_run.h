// Runs the built sumbra-cli on a pseudo-terminal, the way a user at a shell sees it: what it
// writes to the terminal is read back byte for byte, control sequences included.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/cli_process.h"

namespace sumbra::testing {

// sumbra-cli with a pseudo-terminal as its stdin, stdout and stderr; or with stdout into a
// file, the way a user sends the rows to a log and watches the rest.
class TerminalRun {
 public:
  explicit TerminalRun(std::vector<std::string> args,
                       const std::filesystem::path* stdout_file = nullptr) {
    int out_fd = -1;
    if (stdout_file) {
      out_fd = ::open(stdout_file->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (out_fd < 0) throw std::runtime_error("cannot make " + stdout_file->string());
    }
    pid_ = StartCli(std::move(args), {.out = out_fd, .terminal = &master_});
    if (out_fd >= 0) ::close(out_fd);
  }
  ~TerminalRun() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
  }

  // Reads what the program shows until text appears; false when it ends first. The limit
  // only keeps a broken build from hanging the test run.
  bool WaitFor(const std::string& text) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (shown_.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > limit || !ReadSome()) return false;
    }
    return true;
  }
  void Type(const std::string& keys) {
    ASSERT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  // Reads to the end and returns the exit code.
  int Finish() {
    while (ReadSome()) {
    }
    const int exit_code = WaitForCli(pid_);
    pid_ = -1;
    return exit_code;
  }
  const std::string& Shown() const { return shown_; }

 private:
  bool ReadSome() {
    pollfd fd{master_, POLLIN, 0};
    if (::poll(&fd, 1, 20000) <= 0) return false;
    char buffer[1024];
    ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;  // EIO once the program has closed the terminal
    shown_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int master_ = -1;
  std::string shown_;
};

}  // namespace sumbra::testing

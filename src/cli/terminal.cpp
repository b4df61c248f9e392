/*
 * Reads and writes the standard descriptors without buffering, taking up again a call that a
 * signal interrupted. Messages pass through WriteStderr, which first runs the single hook kept
 * here for BeforeStderr; WriteAll itself runs no hook.
 */
#include "cli/terminal.h"

#include <unistd.h>

#include <cerrno>
#include <utility>

#include "cli/cancel.h"

namespace sumbra::cli {

namespace {

std::function<void()> before_stderr;
// The hook writes to stderr itself when the rows can no longer be written: that message
// must not call it again.
bool inside_before_stderr = false;

}  // namespace

bool StdinIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }
bool StdoutIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }
bool StderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A write may take only part: when 4 of 10 bytes went out, the next round sends the other 6.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

void WriteStderr(std::string_view utf8) {
  if (before_stderr && !inside_before_stderr) {
    inside_before_stderr = true;
    before_stderr();
    inside_before_stderr = false;
  }
  WriteAll(STDERR_FILENO, utf8);
}

void ErrorLine(std::string_view utf8) {
  std::string line(utf8);
  // Joined to the text first, so that the hook runs once and not again before the newline.
  line += '\n';
  WriteStderr(line);
}

// There is one hook for the whole process: a second object would replace it, and the end of either
// clears it, so scopes must not overlap.
BeforeStderr::BeforeStderr(std::function<void()> before) { before_stderr = std::move(before); }

BeforeStderr::~BeforeStderr() { before_stderr = nullptr; }

ReadResult ReadStdinLine(std::string& line) {
  line.clear();
  for (;;) {
    if (CancelRequested()) return ReadResult::Cancelled;
    char byte = 0;
    // Reads single bytes so that nothing after the newline is taken from the next call.
    ssize_t got = ::read(STDIN_FILENO, &byte, 1);
    if (got < 0) {
      if (errno == EINTR) continue;  // the loop head tells a cancel from another signal
      return ReadResult::EndOfInput;
    }
    // A last line without a newline still counts: "abc" and then the end gives Line, and the next
    // call EndOfInput.
    if (got == 0) return line.empty() ? ReadResult::EndOfInput : ReadResult::Line;
    if (byte == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return ReadResult::Line;
    }
    line += byte;
  }
}

}  // namespace sumbra::cli

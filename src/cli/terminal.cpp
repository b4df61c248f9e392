#include "cli/terminal.h"

#include <unistd.h>

#include <cerrno>

#include "cli/cancel.h"

namespace sumbra::cli {

bool StdinIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

void ErrorLine(std::string_view utf8) {
  std::string line(utf8);
  line += '\n';
  WriteAll(STDERR_FILENO, line);
}

ReadResult ReadStdinLine(std::string& line) {
  line.clear();
  for (;;) {
    if (CancelRequested()) return ReadResult::Cancelled;
    char byte = 0;
    ssize_t got = ::read(STDIN_FILENO, &byte, 1);
    if (got < 0) {
      if (errno == EINTR) continue;  // the loop head tells a cancel from another signal
      return ReadResult::EndOfInput;
    }
    if (got == 0) return line.empty() ? ReadResult::EndOfInput : ReadResult::Line;
    if (byte == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return ReadResult::Line;
    }
    line += byte;
  }
}

}  // namespace sumbra::cli

/*
 * Asks the terminal for its width, taking a failed call or a reported width of 0 as unknown.
 */
#include "cli/terminal_width.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace sumbra::cli {

std::size_t StderrColumns() {
  winsize size{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

}  // namespace sumbra::cli

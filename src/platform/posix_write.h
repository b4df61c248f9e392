// Writing a whole buffer to a POSIX descriptor: write may take less than it is given, or be
// cut short by a signal, and a file is only whole when every byte went in.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string_view>

namespace sumbra::platform {

// Every byte of data, going on after a signal; false with errno set when the host refuses
// (EIO for a write that takes nothing, which would otherwise never end).
inline bool WriteAll(int fd, std::string_view data) {
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t wrote = ::write(fd, data.data() + done, data.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) return false;
    if (wrote == 0) {
      errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

}  // namespace sumbra::platform

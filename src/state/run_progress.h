// How far the Start in hand has got, as the transfer pass reports it to the host.
#pragma once

#include <cstdint>

namespace sumbra {

struct RunProgress {
  std::int64_t files_done = 0;   // files recorded since the Start began
  std::uint64_t bytes_done = 0;  // their sizes
  // The file being copied: bytes copied so far and its size; file_size is 0 between files.
  std::uint64_t file_bytes_done = 0;
  std::uint64_t file_size = 0;

  bool InFile() const { return file_size > 0 && file_bytes_done < file_size; }
};

}  // namespace sumbra

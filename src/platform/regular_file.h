// Reading a whole file that must be a regular file of bounded size: the script files and
// the settings file. Anything else a name can stand for on Linux (a FIFO that would block,
// a device that never ends, a folder) is told apart from an ordinary failure, so the caller
// can say what is wrong instead of hanging or running out of memory.
#pragma once

#include <cstdint>
#include <string>

namespace sumbra::platform {

enum class FileReadStatus {
  kRead,        // data holds the whole file
  kMissing,     // no such file
  kCannotOpen,  // it exists but cannot be opened (error holds the errno value)
  kFolder,      // a folder
  kNotRegular,  // a FIFO, socket or device
  kTooLarge,    // more than the limit, when opened or while being read
  kReadFailed,  // the read itself failed (error holds the errno value)
};

struct FileRead {
  FileReadStatus status = FileReadStatus::kCannotOpen;
  int error = 0;
  std::string data;

  // A read that did not happen, and why.
  static FileRead Failure(FileReadStatus status, int error = 0) { return {status, error, {}}; }
};

// Opens without waiting (a FIFO without a writer would block the open itself) and decides
// on the opened descriptor, so a name swapped between a check and the open cannot slip
// through.
FileRead ReadRegularFile(const std::string& host_path, std::uint64_t max_bytes);

}  // namespace sumbra::platform

// The file that takes a target's place in one step. Its content is written while it has no
// name, or a hidden, locked one beside the target, and only a complete file is renamed over
// the target: a reader finds the old file or the new one, and a write that fails or is killed
// halfway leaves the old file whole. The DOS file system's copy writes through it, and so does
// ReplaceHostFile for the program's own files.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace sumbra::platform {

// An open descriptor, closed with its owner.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor();
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Waits until the host has the open file's content (or the folder's entries) on disk. A file
// system that offers no flush at all answers EINVAL; nothing better can be had there.
bool FlushToDisk(int fd);
// What flushes an open descriptor: FlushToDisk, or a stand-in that fails as a broken disk would.
using FlushFunction = std::function<bool(int fd)>;
// The folder's entries on disk: until then, a power cut may still take a name a rename gave.
// False with errno set.
bool FlushFolder(const std::string& folder, const FlushFunction& flush = FlushToDisk);
// The same for an open folder (a descriptor of any kind).
bool FlushFolderAt(int folder_fd, const FlushFunction& flush = FlushToDisk);

// The file a replacement is written into before it takes the target's name. Where the host
// allows, it has no name at all until it is published, so a write killed halfway leaves
// nothing behind; elsewhere it is a hidden temporary file beside the target, removed on every
// failure. A named one is marked as ours from its creation (by its name where the file system
// keeps no extended attributes, else also by one), and locked from its creation
// until it is gone or published, so a later copy can tell a leftover of a killed one (ours,
// and nobody holds it) from one that is being written, or a user's file of such a name.
class ReplacementFile {
 public:
  ReplacementFile() = default;
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // A new file in folder, open for writing, with mode less the umask. False with errno set.
  bool Create(const std::string& folder, bool nameless_allowed, mode_t mode);
  // The same in an open folder, which every later step of the file acts on, whatever its
  // path names by then; the caller keeps it open for as long as this file lives.
  bool Create(int folder_fd, bool nameless_allowed, mode_t mode);
  int fd() const { return fd_; }
  // Whether the file has a name in its folder before it is published.
  bool named() const { return !path_.empty(); }

  // Gives the finished file the name target (in its folder) in one step: over the old file when
  // replacing, else only while the name is still free (EEXIST when another program took it
  // meanwhile). False with errno set; the old target is then untouched and the temporary file gone.
  bool Publish(const std::string& target, bool replacing);

 private:
  bool CloseKeepingName(const std::string& name);
  bool Lock();
  static std::string RandomName();

  int fd_ = -1;
  int lock_fd_ = -1;
  bool marked_ = false;  // bears the mark of a copy temporary
  int folder_fd_ = -1;
  int owned_folder_fd_ = -1;  // the folder opened by path, closed with this file
  std::string path_;          // the name in the folder; empty while the file has no name
};

}  // namespace sumbra::platform

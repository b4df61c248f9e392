// A drive as a boundary: its root folder held open, and every host path of the drive resolved
// beneath it one descriptor at a time, so that neither a link nor a folder swapped for a link
// between two steps can take an operation out of the drive. A link whose target stays inside
// the drive is followed as the host would follow it; one that leads out is refused with EXDEV,
// unless the drive allows links out (a file server's rule for its shares too).
#pragma once

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "platform/posix/replacement_file.h"

namespace sumbra::platform {

// An open folder beneath a drive's root, and where it lies there. parts are the host names
// from the root to the folder as they are on disk, no link among them, so a link's relative
// target can be taken from them; outside is set for a folder a permitted link out led to,
// where parts mean nothing.
struct BeneathFolder {
  std::shared_ptr<const FileDescriptor> fd;  // O_PATH
  std::vector<std::string> parts;
  bool outside = false;
};

// What a name in a folder leads to once links are followed: the folder that holds it and its
// name there, which is no link (or is missing: a link to nothing inside the drive).
struct BeneathTarget {
  BeneathFolder folder;
  std::string name;
};

class DriveRoot {
 public:
  // root as mapped and real_root with its links resolved: an absolute link target may name
  // the drive by either. A folder that is not there yet has no real name: it is taken from the
  // folder itself once it is first opened.
  DriveRoot(std::string root, std::string real_root, bool links_out_allowed);

  // The root folder, opened on first use so a drive mapped before its folder exists works
  // once it does; 0, or the errno value of the open.
  int Root(BeneathFolder& out) const;
  // The folder named by host names below the root (no "." or ".."), each a folder or a link
  // to one; 0, or an errno value (EXDEV for a link that leads out).
  int OpenFolder(const std::vector<std::string>& parts, BeneathFolder& out) const;
  // The child folder name of an open folder, following a link there; 0 or an errno value.
  int OpenChild(const BeneathFolder& folder, const std::string& name, BeneathFolder& out) const;
  // Follows the link name in folder until what it names is no link; 0 or an errno value.
  int FollowLink(const BeneathFolder& folder, const std::string& name, BeneathTarget& out) const;

  const std::string& root() const { return root_; }
  // The real name of the folder the drive holds once first used; before that, of the folder
  // there now (or root as given while there is none).
  std::string real_root() const;
  bool links_out_allowed() const { return links_out_allowed_; }

 private:
  // Walks host names from the root; links met on the way are resolved by their text against
  // the parts walked so far, at most links_left of them.
  int Walk(std::vector<std::string> names, BeneathFolder& out, int& links_left) const;
  // The names below the root a link's target means, or EXDEV when it leaves the drive.
  int TargetBeneath(const std::vector<std::string>& link_folder, const std::string& target,
                    std::vector<std::string>& out) const;
  int Outside(const std::string& host_path, BeneathFolder& out) const;

  std::string root_;
  mutable std::string real_root_;  // under the roots' lock
  bool links_out_allowed_;
  mutable std::shared_ptr<const FileDescriptor> root_fd_;
};

// A path the host's path-taking calls resolve to exactly the open file or folder fd.
std::string ProcPath(int fd);

// Whether the link name of an open folder leads to nothing even as the host follows it, out of
// the drive too: a link to nothing is told as that, wherever it points, since nothing is there
// to reach. Only looks.
bool LeadsToNothing(const BeneathFolder& folder, const std::string& name);

// The errno value of following a link: a link out of the drive that leads to nothing is
// ENOENT, a link to nothing as any other.
inline int NothingOrOut(int error, const BeneathFolder& folder, const std::string& name) {
  return error == EXDEV && LeadsToNothing(folder, name) ? ENOENT : error;
}

}  // namespace sumbra::platform

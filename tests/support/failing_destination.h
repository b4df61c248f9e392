// A destination a copy of S:\BIG.DAT (3 MB) cannot be written to, for each cause a user
// meets: a full disk (a 1 MiB tmpfs), a folder the user may not write (run without root's
// file rights, see file_rights.h), a read-only mount. Either BIG.DAT is new there, or an old
// one of 100 KiB is; what the failure reports must be the cause, whichever it is.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <ostream>
#include <string>

#include "support/scoped_mount.h"
#include "support/temp_drives.h"

namespace sumbra::testing {

enum class WriteCause { kFull, kDenied, kReadOnlyMount };

struct DestinationFailureCase {
  const char* name;
  WriteCause cause;
  bool existing;       // an old BIG.DAT is there
  const char* reason;  // UTF-8, as the failure tells it
};
inline void PrintTo(const DestinationFailureCase& c, std::ostream* os) { *os << c.name; }

inline constexpr DestinationFailureCase kDestinationFailures[] = {
    {"FullDiskNewFile", WriteCause::kFull, false, "空き容量が足りません"},
    {"FullDiskExistingFile", WriteCause::kFull, true, "空き容量が足りません"},
    {"DeniedFolderNewFile", WriteCause::kDenied, false, "アクセスが拒否されました"},
    {"DeniedFolderExistingFile", WriteCause::kDenied, true, "アクセスが拒否されました"},
    {"ReadOnlyMountNewFile", WriteCause::kReadOnlyMount, false, "書き込みが禁止されています"},
    {"ReadOnlyMountExistingFile", WriteCause::kReadOnlyMount, true, "書き込みが禁止されています"},
};

inline const std::string kOldBigDat(100 << 10, 'o');

class FailingDestination {
 public:
  FailingDestination(const TempDrives& drives, const DestinationFailureCase& c)
      : dst_(drives.Dst()) {
    TempDrives::Write(drives.Src() / "BIG.DAT", std::string(3 << 20, 'n'));
    if (c.cause != WriteCause::kDenied) {
      mount_ = std::make_unique<ScopedMount>(dst_, "1m");
      if (!mount_->Mounted()) {
        skipped_ = mount_->WhyNot();
        return;
      }
    }
    if (c.existing) TempDrives::Write(dst_ / "BIG.DAT", kOldBigDat);
    if (c.cause == WriteCause::kDenied) ::chmod(dst_.c_str(), 0555);
    if (c.cause == WriteCause::kReadOnlyMount && !mount_->MakeReadOnly()) {
      skipped_ = mount_->WhyNot();
    }
  }

  // Why the case cannot be tried here; empty when it can.
  const std::string& Skipped() const { return skipped_; }
  // The destination folder's file names after the run, for "nothing left behind".
  std::filesystem::path Folder() const { return dst_; }

 private:
  std::filesystem::path dst_;
  std::unique_ptr<ScopedMount> mount_;
  std::string skipped_;
};

}  // namespace sumbra::testing

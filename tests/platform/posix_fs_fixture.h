// The DOS layer over POSIX volumes of a fresh two-drive temporary folder, with the notices it
// gave collected. Tests call it through fs_, which keeps each call's error; faults_ makes its
// volumes fail as a broken disk would, or lets a test strike between their steps.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fs_probe.h"
#include "platform/dos/dos_layer.h"
#include "platform/sjis.h"
#include "support/error_keeping_fs.h"
#include "support/fault_injecting_volume.h"
#include "support/temp_drives.h"

namespace sumbra::testing {

class PosixFsTest : public ::testing::Test {
 protected:
  PosixFsTest()
      : faults_(std::make_shared<VolumeFaults>()),
        layer_(FaultInjectingVolume::Drives(drives_.Drives(), faults_)),
        fs_(*layer_) {
    fs_.SetNoticeSink([this](platform::NoticeKind kind, const platform::NoticeText& notice) {
      notices_.push_back(notice.text);
      notice_kinds_.push_back(kind);
      notice_records_.push_back(notice);
    });
  }

  std::vector<std::string> Search(const std::string& pattern, int mask, bool with_attr = false) {
    return SearchNames(fs_, pattern, mask, with_attr);
  }
  platform::SearchRec Entry(const std::string& pattern) { return OneEntry(fs_, pattern); }

  static void SetXattr(const std::filesystem::path& path, const std::string& value) {
    ASSERT_EQ(::setxattr(path.c_str(), "user.DOSATTRIB", value.data(), value.size(), 0), 0) << path;
  }
  static std::string GetXattr(const std::filesystem::path& path) {
    char buffer[256];
    ssize_t n = ::getxattr(path.c_str(), "user.DOSATTRIB", buffer, sizeof buffer);
    return n < 0 ? std::string("<none>") : std::string(buffer, static_cast<std::size_t>(n));
  }
  static mode_t Mode(const std::filesystem::path& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode & 07777;
  }
  static std::vector<std::string> HostNames(const std::filesystem::path& folder) {
    return SortedHostNames(folder);
  }

  TempDrives drives_;
  std::shared_ptr<VolumeFaults> faults_;
  std::unique_ptr<platform::DosLayer> layer_;
  ErrorKeepingFs fs_;
  std::vector<std::string> notices_;
  std::vector<platform::NoticeKind> notice_kinds_;    // at the same index as notices_
  std::vector<platform::NoticeText> notice_records_;  // the same notices, whole
};

}  // namespace sumbra::testing

// The backend of this build over a fresh two-drive temporary folder, reached through the
// DosFs interface only, with the notices it gave collected: the cases that hold on every
// backend alike. fs_ keeps each call's error for the test to look at.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fs_probe.h"
#include "platform/host_fs.h"
#include "platform/sjis.h"
#include "support/error_keeping_fs.h"
#include "support/temp_drives.h"

namespace sumbra::testing {

class DosFsTest : public ::testing::Test {
 protected:
  DosFsTest() : backend_(platform::MakeHostFs(drives_.Drives())), fs_(*backend_) {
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

  static std::vector<std::string> HostNames(const std::filesystem::path& folder) {
    return SortedHostNames(folder);
  }

  TempDrives drives_;
  std::unique_ptr<platform::DosFs> backend_;
  ErrorKeepingFs fs_;
  std::vector<std::string> notices_;
  std::vector<platform::NoticeKind> notice_kinds_;    // at the same index as notices_
  std::vector<platform::NoticeText> notice_records_;  // the same notices, whole
};

}  // namespace sumbra::testing

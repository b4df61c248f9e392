// The backend of this build over a fresh two-drive temporary folder, reached through the
// DosFs interface only, with the notices it gave collected: the cases that hold on every
// backend alike.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/host_fs.h"
#include "platform/sjis.h"
#include "support/temp_drives.h"

namespace sumbra::testing {

class DosFsTest : public ::testing::Test {
 protected:
  DosFsTest() : backend_(platform::MakeHostFs(drives_.Drives())), fs_(*backend_) {
    fs_.SetNoticeSink([this](platform::NoticeKind kind, const std::string& text) {
      notices_.push_back(text);
      notice_kinds_.push_back(kind);
    });
  }

  // Every entry a search returns, as "NAME" or "NAME:ATTR".
  std::vector<std::string> Search(const std::string& pattern, int mask, bool with_attr = false) {
    std::vector<std::string> names;
    platform::SearchRec rec;
    for (int rc = fs_.FindFirst(pattern, mask, rec); rc == 0; rc = fs_.FindNext(rec)) {
      names.push_back(with_attr ? rec.Name + ":" + std::to_string(rec.Attr) : rec.Name);
    }
    fs_.FindClose(rec);
    return names;
  }

  // The one entry a search for an exact name returns.
  platform::SearchRec Entry(const std::string& pattern) {
    platform::SearchRec rec;
    EXPECT_EQ(fs_.FindFirst(pattern, platform::kAttrAnyFile, rec), 0) << pattern;
    fs_.FindClose(rec);
    return rec;
  }

  // Every host name in a folder (UTF-8), sorted: shows that a failed call left nothing behind.
  static std::vector<std::string> HostNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      names.push_back(TempDrives::HostText(entry.path().filename()));
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDrives drives_;
  std::unique_ptr<platform::DosFs> backend_;
  platform::DosFs& fs_;
  std::vector<std::string> notices_;
  std::vector<platform::NoticeKind> notice_kinds_;  // at the same index as notices_
};

}  // namespace sumbra::testing

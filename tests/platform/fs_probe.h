// What the platform tests ask of any backend: every name a search returns, the one entry of an
// exact name, and the host names a folder holds.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos_fs.h"
#include "support/temp_drives.h"

namespace sumbra::testing {

// Every entry a search returns, as "NAME" or "NAME:ATTR".
inline std::vector<std::string> SearchNames(platform::DosFs& fs, const std::string& pattern,
                                            int mask, bool with_attr) {
  std::vector<std::string> names;
  platform::SearchRec rec;
  for (int rc = fs.FindFirst(pattern, mask, rec); rc == 0; rc = fs.FindNext(rec)) {
    names.push_back(with_attr ? rec.Name + ":" + std::to_string(rec.Attr) : rec.Name);
  }
  fs.FindClose(rec);
  return names;
}

// The one entry a search for an exact name returns.
inline platform::SearchRec OneEntry(platform::DosFs& fs, const std::string& pattern) {
  platform::SearchRec rec;
  EXPECT_EQ(fs.FindFirst(pattern, platform::kAttrAnyFile, rec), 0) << pattern;
  fs.FindClose(rec);
  return rec;
}

// Every host name in a folder (UTF-8), sorted: shows that a failed call left nothing behind.
inline std::vector<std::string> SortedHostNames(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(TempDrives::HostText(entry.path().filename()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace sumbra::testing

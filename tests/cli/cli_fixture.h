// A fresh pair of drives for each test (S: and D: over temporary folders) and the command
// line options that map them.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cli/cli_process.h"
#include "support/temp_drives.h"

namespace sumbra::testing {

// 2021-03-04 05:06:08 UTC, shown in rows as 21-03-04 05:06 (the tests run with TZ=UTC).
inline constexpr long long kMarch4 = 1614834368;
inline constexpr long long kApril3 = kMarch4 + 30 * 86400;

class CliTest : public ::testing::Test {
 protected:
  // The arguments followed by the drive mappings of S: and D:.
  std::vector<std::string> Args(std::vector<std::string> args) const {
    args.insert(args.end(),
                {"--drive", "S=" + drives.Src().string(), "--drive", "D=" + drives.Dst().string()});
    return args;
  }

  // Every file below the root with its content, for "nothing changed" checks.
  std::map<std::string, std::string> Tree() const {
    std::map<std::string, std::string> tree;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(drives.Root())) {
      std::string key = std::filesystem::relative(entry.path(), drives.Root()).string();
      tree[key] = entry.is_directory() ? "<dir>" : TempDrives::Read(entry.path());
    }
    return tree;
  }

  static bool HasWriteBits(const std::filesystem::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && (st.st_mode & 0222) != 0;
  }

  TempDrives drives;
};

}  // namespace sumbra::testing

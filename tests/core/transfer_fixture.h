// What the transfer pass tests share: a session over the two temporary drives S: and D:,
// a real run by default (the program starts virtual), and readers for what a pass left.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/mode_choice.h"
#include "engine/transfer_pass.h"
#include "platform/host_fs.h"
#include "platform/sjis.h"
#include "state/session.h"
#include "support/cp932_text.h"
#include "support/fault_injecting_fs.h"
#include "support/temp_drives.h"
#include "support/test_host.h"

namespace sumbra::testing {

// An even second, so it has an exact packed form; files are dated relative to it.
inline constexpr long long kBaseTime = 1700000000;

class TransferTest : public ::testing::Test {
 protected:
  // The backend over the drive map; the one of this build when none is given.
  using BackendMaker =
      std::function<std::unique_ptr<platform::DosFs>(const platform::DriveMap& drives)>;
  explicit TransferTest(const BackendMaker& make = {})
      : host_fs_(make ? make(drives_.Drives()) : platform::MakeHostFs(drives_.Drives())),
        fs_(*host_fs_),
        s_(fs_, host_) {
    st().SrcDir = "S:\\";
    st().DesDir = "D:\\";
    st().SrcFile = "*.*";
    host_.mask = "*.*";
    Real();
  }

  RunState& st() { return s_.state; }

  // A real run whose destination has been confirmed, as after the user picked it.
  void Real() {
    st().VirtualMode = false;
    st().VirtualPrefix.clear();
    st().DesUnconfirmed = false;
  }
  void Virtual() {
    st().VirtualMode = true;
    st().VirtualPrefix = ToCp932("仮想");
  }
  // Sets the mode flags as the mode buttons do, without the delete notice of a real run.
  void Mode(int index) {
    bool was_virtual = st().VirtualMode;
    bool was_unconfirmed = st().DesUnconfirmed;
    st().VirtualMode = true;
    ModeChoice(s_, index);
    st().VirtualMode = was_virtual;
    st().DesUnconfirmed = was_unconfirmed;
  }

  void Src(const std::string& rel, const std::string& content, long long offset = 0) {
    TempDrives::Write(drives_.Src() / TempDrives::U8(rel), content, kBaseTime + offset);
  }
  void Dst(const std::string& rel, const std::string& content, long long offset = 0) {
    TempDrives::Write(drives_.Dst() / TempDrives::U8(rel), content, kBaseTime + offset);
  }
  std::string ReadDst(const std::string& rel) {
    return TempDrives::Read(drives_.Dst() / TempDrives::U8(rel));
  }
  bool SrcHas(const std::string& rel) {
    return std::filesystem::exists(drives_.Src() / TempDrives::U8(rel));
  }
  bool DstHas(const std::string& rel) {
    return std::filesystem::exists(drives_.Dst() / TempDrives::U8(rel));
  }

  // Column 0 of every row written, in order.
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    for (int row = 1; row < st().ResultRow; ++row)
      rows.push_back(s_.results.Cell(kNameColumn, row));
    return rows;
  }
  std::vector<std::string> BoxTexts() {
    std::vector<std::string> texts;
    for (const ShownBox& box : host_.boxes) texts.push_back(box.text);
    return texts;
  }
  const StatusLine& Label(int n) { return s_.status.Label(n); }

  // Everything a pass could change under the temporary root: kind, content, time, permission
  // bits and the DOS attributes of every entry.
  std::map<std::string, std::string> DiskImage() {
    std::map<std::string, std::string> image;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(drives_.Root())) {
      const std::string path = TempDrives::HostText(entry.path());
      std::error_code ec;
      auto status = std::filesystem::symlink_status(entry.path(), ec);
      auto time = std::filesystem::last_write_time(entry.path(), ec);
      std::string facts = std::to_string(static_cast<int>(status.type())) + " " +
                          std::to_string(static_cast<int>(status.permissions())) + " " +
                          std::to_string(time.time_since_epoch().count());
      if (auto dos = fs_.DosPathOf(path)) facts += " a:" + std::to_string(fs_.FileGetAttr(*dos));
      if (entry.is_regular_file()) facts += " " + TempDrives::Read(entry.path());
      image[path] = facts;
    }
    return image;
  }

  TempDrives drives_;
  std::unique_ptr<platform::DosFs> host_fs_;  // the backend of this build
  FaultInjectingFs fs_;                       // the engine's way to it
  TestHost host_;
  Session s_;
};

}  // namespace sumbra::testing

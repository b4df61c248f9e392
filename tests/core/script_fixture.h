// A session over two real temporary drives with a script loaded, and readers that give the
// result table, the recent list and the status lines as UTF-8 for readable failures.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/host_fs.h"
#include "platform/sjis.h"
#include "script/script_runner.h"
#include "support/cp932_text.h"
#include "support/temp_drives.h"
#include "support/test_host.h"

namespace sumbra::testing {

class ScriptFixture : public ::testing::Test {
 protected:
  ScriptFixture() {
    s.state.ScriptMode = true;  // as the script window leaves it once a script is loaded
    SetVirtual(false);
  }

  void SetVirtual(bool on) {
    s.state.VirtualMode = on;
    s.state.VirtualPrefix = on ? ToCp932("仮想") : "";
  }

  // Script lines written in UTF-8, as CP932.
  static std::vector<std::string> Lines(std::initializer_list<std::string> utf8) {
    std::vector<std::string> out;
    for (const auto& line : utf8) out.push_back(ToCp932(line));
    return out;
  }

  void CheckPass(const std::vector<std::string>& lines) {
    s.state.ScriptChecked = false;
    Pass(lines);
  }
  void RunPass(const std::vector<std::string>& lines) {
    s.state.ScriptChecked = true;
    Pass(lines);
  }
  // What Start does with a loaded script that was edited: a check pass, then the run pass
  // when the check passed.
  void Start(const std::vector<std::string>& lines) {
    CheckPass(lines);
    if (s.state.ScriptChecked) Pass(lines);
  }
  // One pass; the script window hides when the runner says the pass was not stopped.
  void Pass(const std::vector<std::string>& lines) {
    if (ScriptRun(s, lines)) ++script_window_hidden;
  }

  // Column 0 of the rows written since the table was last cleared.
  std::vector<std::string> Rows() const {
    std::vector<std::string> out;
    for (int row = 1; row < s.state.ResultRow; ++row) {
      out.push_back(sjis::Utf8ForDisplay(s.results.Cell(kNameColumn, row)));
    }
    return out;
  }
  std::vector<std::string> Recent() const {
    std::vector<std::string> out;
    for (const auto& line : s.recent.Lines()) out.push_back(sjis::Utf8ForDisplay(line));
    return out;
  }
  std::string LabelText(int label) const {
    return sjis::Utf8ForDisplay(s.status.Label(label).Text);
  }
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> out;
    for (const auto& box : host.boxes) out.push_back(sjis::Utf8ForDisplay(box.text));
    return out;
  }

  // A host path below the temporary root from a UTF-8 name.
  std::filesystem::path SrcPath(const std::string& utf8) const {
    return drives.Src() / TempDrives::U8(utf8);
  }

  TempDrives drives;
  std::unique_ptr<platform::DosFs> host_fs = platform::MakeHostFs(drives.Drives());
  platform::DosFs& fs = *host_fs;
  TestHost host;
  Session s{fs, host};
  int script_window_hidden = 0;  // passes after which the script window hid
};

}  // namespace sumbra::testing

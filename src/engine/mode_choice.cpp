#include "engine/mode_choice.h"

#include <array>

#include "platform/sjis.h"

namespace sumbra {

namespace {

// One row of the mode table, in the order of the mode buttons and the script commands
// REPLACE, ADD, COPY, XCOPY, MOVE, DEL. NewerOnly is only set by the two comparing modes;
// the others leave it as the last comparing mode set it.
struct Mode {
  const char* op_name;  // UTF-8
  bool check_des;
  bool newer_only;
  bool copy_step;
  bool with_sub_dirs;
  bool move_mode;
  bool delete_step;
};

constexpr std::array<Mode, 6> kModes = {{
    {"置換(更新)", true, true, false, false, false, false},
    {"置換(追加)", true, false, false, false, false, false},
    {"コピー", false, false, true, false, false, false},
    {"コピー", false, false, true, true, false, false},
    {"移動", false, false, false, false, true, false},
    {"削除", false, false, false, false, false, true},
}};

constexpr int kDeleteMode = 5;

}  // namespace

void ModeChoice(Session& s, int index) {
  // -1 is what the mode buttons give with no item selected.
  if (index < 0 || index >= static_cast<int>(kModes.size())) index = 0;
  const Mode& mode = kModes[index];
  RunState& st = s.state;

  st.CheckDes = mode.check_des;
  if (mode.check_des) st.NewerOnly = mode.newer_only;
  st.CopyStep = mode.copy_step;
  st.WithSubDirs = mode.with_sub_dirs;
  st.MoveMode = mode.move_mode;
  st.DeleteStep = mode.delete_step;
  st.OpName = sjis::Cp932(mode.op_name);

  if (index == kDeleteMode) {
    st.DesUnconfirmed = true;
    // A warning only: the mode is set whatever the answer.
    if (!st.VirtualMode && !st.ScriptMode) {
      s.host.Inform(sjis::Cp932("削除実行します"));
    }
  }
}

}  // namespace sumbra

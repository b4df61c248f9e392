/*
 * Checks how ModeChoice turns a mode index into the flags and operation name kept in the session's
 * state. A table gives the full set of flags for each index, starting from the opposite values.
 * Further tests cover what depends on earlier state: NewerOnly, which some modes carry over, and
 * DesUnconfirmed, which delete mode raises and the other modes leave as it was. The test host
 * records message boxes, so the delete notice is checked through the same call.
 */
#include "engine/mode_choice.h"

#include <gtest/gtest.h>

#include "platform/host_fs.h"
#include "platform/sjis.h"
#include "support/cp932_text.h"
#include "support/temp_drives.h"
#include "support/test_host.h"

namespace sumbra {
namespace {

using testing::ToCp932;

// The session refers to the file system and the host, so these are declared first and outlive it.
// A new fixture for each test means that flags set by one test are not seen by another.
class ModeChoiceTest : public ::testing::Test {
 protected:
  testing::TempDrives drives;
  std::unique_ptr<platform::DosFs> fs_backend = platform::MakeHostFs(drives.Drives());
  // Only a reference; fs_backend owns the object, so it has to be declared above this line.
  platform::DosFs& fs = *fs_backend;
  testing::TestHost host;
  Session s{fs, host};
};

// A bool could not express a mode that leaves NewerOnly as it finds it, hence the third value.
enum class Newer { Off, On, Unchanged };

// One row is an index with the whole state expected after it. The rows use designated
// initializers, which C++ requires in declaration order, so moving a field here means moving it in
// every row.
struct ModeRow {
  int index;
  const char* op_name;  // UTF-8
  bool check_des;
  Newer newer_only;
  // At most one of copy, move and delete is true in a row. Subfolders go with copying only, and
  // the rows that set check_des have all four of these false.
  bool copy_step, with_sub_dirs, move_mode, delete_step;
};

// Makes a failing case print as its index. googletest finds the function through the namespace of
// ModeRow.
void PrintTo(const ModeRow& row, std::ostream* os) { *os << "index " << row.index; }

class ModeTable : public ModeChoiceTest, public ::testing::WithParamInterface<ModeRow> {};

// Starts from every flag set the other way, so a flag the table forgets shows up; NewerOnly
// is tried from both values.
TEST_P(ModeTable, SetsTheFlagsAndName) {
  const ModeRow& row = GetParam();
  RunState& st = s.state;
  // In virtual mode the delete row shows no notice, so the check for no boxes at the end holds for
  // every index.
  st.VirtualMode = true;
  // One starting value could not tell a written flag from an untouched one: starting from false, a
  // mode that writes false and one that writes nothing look the same.
  for (bool newer_before : {false, true}) {
    SCOPED_TRACE(newer_before ? "NewerOnly on before" : "NewerOnly off before");
    // The flags are set afresh on each pass, since the first pass has already left the right
    // values behind and the second would prove nothing.
    st.CheckDes = !row.check_des;
    st.NewerOnly = newer_before;
    st.CopyStep = !row.copy_step;
    st.WithSubDirs = !row.with_sub_dirs;
    st.MoveMode = !row.move_mode;
    st.DeleteStep = !row.delete_step;
    // No mode has this name, so a name that was not written is noticed.
    st.OpName = "?";

    ModeChoice(s, row.index);

    EXPECT_EQ(st.OpName, ToCp932(row.op_name));
    EXPECT_EQ(st.CheckDes, row.check_des);
    // Unchanged expects the starting value back, the others a fixed one. Starting from true, index
    // 2 expects true and index 1 expects false.
    const bool newer_expected =
        row.newer_only == Newer::Unchanged ? newer_before : row.newer_only == Newer::On;
    EXPECT_EQ(st.NewerOnly, newer_expected);
    EXPECT_EQ(st.CopyStep, row.copy_step);
    EXPECT_EQ(st.WithSubDirs, row.with_sub_dirs);
    EXPECT_EQ(st.MoveMode, row.move_mode);
    EXPECT_EQ(st.DeleteStep, row.delete_step);
  }
  EXPECT_TRUE(host.boxes.empty());
}

// The name does not identify a mode: indexes 2 and 3 are both コピー and differ only in WithSubDirs.
// Indexes 0 and 1 share every flag except NewerOnly. The last three rows repeat the values of
// index 0 for indexes out of range.
INSTANTIATE_TEST_SUITE_P(Modes, ModeTable,
                         ::testing::Values(ModeRow{.index = 0,
                                                   .op_name = "置換(更新)",
                                                   .check_des = true,
                                                   .newer_only = Newer::On,
                                                   .copy_step = false,
                                                   .with_sub_dirs = false,
                                                   .move_mode = false,
                                                   .delete_step = false},
                                           ModeRow{.index = 1,
                                                   .op_name = "置換(追加)",
                                                   .check_des = true,
                                                   .newer_only = Newer::Off,
                                                   .copy_step = false,
                                                   .with_sub_dirs = false,
                                                   .move_mode = false,
                                                   .delete_step = false},
                                           ModeRow{.index = 2,
                                                   .op_name = "コピー",
                                                   .check_des = false,
                                                   .newer_only = Newer::Unchanged,
                                                   .copy_step = true,
                                                   .with_sub_dirs = false,
                                                   .move_mode = false,
                                                   .delete_step = false},
                                           ModeRow{.index = 3,
                                                   .op_name = "コピー",
                                                   .check_des = false,
                                                   .newer_only = Newer::Unchanged,
                                                   .copy_step = true,
                                                   .with_sub_dirs = true,
                                                   .move_mode = false,
                                                   .delete_step = false},
                                           ModeRow{.index = 4,
                                                   .op_name = "移動",
                                                   .check_des = false,
                                                   .newer_only = Newer::Unchanged,
                                                   .copy_step = false,
                                                   .with_sub_dirs = false,
                                                   .move_mode = true,
                                                   .delete_step = false},
                                           ModeRow{.index = 5,
                                                   .op_name = "削除",
                                                   .check_des = false,
                                                   .newer_only = Newer::Unchanged,
                                                   .copy_step = false,
                                                   .with_sub_dirs = false,
                                                   .move_mode = false,
                                                   .delete_step = true},
                                           // The mode buttons give -1 with no item selected;
                                           // anything outside 0 to 5 is mode 0.
                                           ModeRow{.index = -1,
                                                   .op_name = "置換(更新)",
                                                   .check_des = true,
                                                   .newer_only = Newer::On,
                                                   .copy_step = false,
                                                   .with_sub_dirs = false,
                                                   .move_mode = false,
                                                   .delete_step = false},
                                           ModeRow{.index = 6,
                                                   .op_name = "置換(更新)",
                                                   .check_des = true,
                                                   .newer_only = Newer::On,
                                                   .copy_step = false,
                                                   .with_sub_dirs = false,
                                                   .move_mode = false,
                                                   .delete_step = false},
                                           ModeRow{.index = 1000,
                                                   .op_name = "置換(更新)",
                                                   .check_des = true,
                                                   .newer_only = Newer::On,
                                                   .copy_step = false,
                                                   .with_sub_dirs = false,
                                                   .move_mode = false,
                                                   .delete_step = false}));

TEST_F(ModeChoiceTest, NewerOnlyIsLeftAloneByModesTwoToFive) {
  // Mode 1 turns NewerOnly off. The four modes then run one after another without a reset, so a
  // change made by an earlier one would still show after a later one.
  ModeChoice(s, 1);
  for (int index : {2, 3, 4, 5}) {
    ModeChoice(s, index);
    EXPECT_FALSE(s.state.NewerOnly) << "after mode " << index;
  }
  // Mode 0 turns the flag on, and the same round must now leave it on. Together the two rounds
  // rule out a mode that writes either value.
  ModeChoice(s, 0);
  for (int index : {2, 3, 4, 5}) {
    ModeChoice(s, index);
    EXPECT_TRUE(s.state.NewerOnly) << "after mode " << index;
  }
}

// The two settings that silence the notice, and whether a box is expected with them.
struct DeleteNoticeCase {
  bool virtual_mode;
  bool script_mode;
  bool notice_shown;
};

class DeleteNotice : public ModeChoiceTest,
                     public ::testing::WithParamInterface<DeleteNoticeCase> {};

TEST_P(DeleteNotice, ShownOnlyInARealInteractiveRun) {
  const DeleteNoticeCase& c = GetParam();
  s.state.VirtualMode = c.virtual_mode;
  s.state.ScriptMode = c.script_mode;
  // Cleared by hand so that the true expected below can only come from this call.
  s.state.DesUnconfirmed = false;
  // The answer is not used: Cancel (a closed box) still sets the mode.
  host.answers = {BoxAnswer::Cancel};

  ModeChoice(s, 5);

  // Both flags are expected in all four cases: silencing the notice does not keep the delete mode
  // from being set.
  EXPECT_TRUE(s.state.DesUnconfirmed);
  EXPECT_TRUE(s.state.DeleteStep);
  if (c.notice_shown) {
    // An ASSERT, because the lines below read the first box and must not run on an empty list.
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text, ToCp932("削除実行します"));
    EXPECT_EQ(host.boxes[0].style, BoxStyle::Confirmation);
    EXPECT_EQ(host.boxes[0].buttons, BoxButtons::Ok);
  } else {
    EXPECT_TRUE(host.boxes.empty());
  }
}

// All four combinations. The notice appears only with both settings off; either one alone is
// enough to hold it back.
INSTANTIATE_TEST_SUITE_P(VirtualAndScript, DeleteNotice,
                         ::testing::Values(DeleteNoticeCase{false, false, true},
                                           DeleteNoticeCase{true, false, false},
                                           DeleteNoticeCase{false, true, false},
                                           DeleteNoticeCase{true, true, false}));

TEST_F(ModeChoiceTest, OnlyDeleteModeTouchesDesUnconfirmed) {
  // Keeps the notice out of this test, which looks only at the flag.
  s.state.VirtualMode = true;
  ModeChoice(s, 5);
  // DesUnconfirmed is sticky: choosing another mode does not take back what mode 5 set, so whoever
  // relies on it has to clear it elsewhere.
  ModeChoice(s, 0);
  EXPECT_TRUE(s.state.DesUnconfirmed) << "mode 0 after mode 5 must not confirm";

  s.state.DesUnconfirmed = false;
  // Every index of the table test except 5 and 1000, including -1 and 6, which act as mode 0. With
  // the flag now false, a mode that raised it would be caught here.
  for (int index : {-1, 0, 1, 2, 3, 4, 6}) {
    ModeChoice(s, index);
    EXPECT_FALSE(s.state.DesUnconfirmed) << "mode " << index;
  }
}

}  // namespace
}  // namespace sumbra

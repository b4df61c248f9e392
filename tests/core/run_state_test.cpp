#include "state/run_state.h"

#include <gtest/gtest.h>

#include "app/settings.h"
#include "engine/mode_choice.h"
#include "platform/host_fs.h"
#include "support/temp_drives.h"
#include "support/test_host.h"

namespace sumbra {
namespace {

// The start-up mode is set directly, not through ModeChoice; it must still be exactly the
// first mode button's mode, or the first Start would run a mode no button shows.
TEST(RunStateTest, StartsInTheFirstModeWithTheDestinationUnconfirmed) {
  testing::TempDrives drives;
  std::unique_ptr<platform::DosFs> fs_backend = platform::MakeHostFs(drives.Drives());
  platform::DosFs& fs = *fs_backend;
  testing::TestHost host;
  Session s(fs, host);
  const RunState start = s.state;

  ModeChoice(s, 0);

  EXPECT_EQ(start.OpName, s.state.OpName);
  EXPECT_EQ(start.CheckDes, s.state.CheckDes);
  EXPECT_EQ(start.NewerOnly, s.state.NewerOnly);
  EXPECT_EQ(start.CopyStep, s.state.CopyStep);
  EXPECT_EQ(start.WithSubDirs, s.state.WithSubDirs);
  EXPECT_EQ(start.MoveMode, s.state.MoveMode);
  EXPECT_EQ(start.DeleteStep, s.state.DeleteStep);
  EXPECT_TRUE(start.DesUnconfirmed);
  EXPECT_EQ(start.ReadOnlyPolicy, kPolicyAsk);
  EXPECT_EQ(start.VirtualPrefix, VirtualPrefixFor(start.VirtualMode));
  EXPECT_EQ(start.ResultRow, 1);
  EXPECT_EQ(start.TotalBytes, 0);
}

}  // namespace
}  // namespace sumbra

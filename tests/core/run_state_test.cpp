#include "state/run_state.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "app/settings.h"
#include "engine/mode_choice.h"
#include "platform/host_fs.h"
#include "state/scoped_flag.h"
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

// A search that counts left-out entries can run inside another that does (the subfolder scan
// inside a pass): leaving the inner one must not switch off the outer one's counting, and an
// exception from a host callback must not leave the flag raised.
TEST(ScopedFlagTest, PutsBackWhatTheFlagHeld) {
  bool flag = false;
  {
    ScopedFlag outer(flag);
    {
      ScopedFlag inner(flag);
      EXPECT_TRUE(flag);
    }
    EXPECT_TRUE(flag) << "the outer scope still holds it";
  }
  EXPECT_FALSE(flag);

  try {
    ScopedFlag raised(flag);
    throw std::runtime_error("from a callback");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(flag);
}

}  // namespace
}  // namespace sumbra

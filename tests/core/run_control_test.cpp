// Run control over real files: the interactive run, a file script with its pause, keyboard
// input with its re-show and save, and a Cancel or a close that comes while a pass runs.
// The front end is a recording one; the passes, the files and the host are the real ones.
#include "session/run_control.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/mode_choice.h"
#include "platform/host_fs.h"
#include "platform/sjis.h"
#include "session/captions.h"
#include "support/cp932_text.h"
#include "support/temp_drives.h"
#include "support/test_host.h"

namespace sumbra::testing {
namespace {

using Strings = std::vector<std::string>;

std::string U(const std::string& cp932) { return sjis::Utf8ForDisplay(cp932); }

// Everything run control asked of the front end, in order, as readable words.
class RecordingFront : public RunControlFront {
 public:
  // An engaged but empty list is a script without lines. Setting nullopt instead makes the front
  // answer that its text is no script at all.
  std::optional<Strings> lines = Strings{};  // the script, CP932
  // With true, a Start checks the script again even when the state already says it was checked.
  bool modified = false;
  bool save_ok = true;
  // The answer given between a passed check and the run pass; false ends the script there.
  bool go_on_to_run = true;
  bool exclude = false;
  int mode = 0;
  // The fixture points this at ChooseMode, so a mode selected by the control comes back into it
  // just as a user's click would.
  std::function<void()> on_mode_change;  // the mode group's click handling
  std::string caption;                   // UTF-8
  // Captions, enabled flags, header lines and saves leave no entry here, so tests that compare the
  // whole log are not disturbed by them.
  Strings calls;
  std::string saved_to;  // CP932

  void ShowScriptWindow() override { calls.push_back("show"); }
  void HideScriptWindow() override { calls.push_back("hide"); }
  void CloseScriptWindow() override { calls.push_back("close script"); }
  bool ScriptModified() const override { return modified; }
  std::optional<Strings> ScriptLines() override { return lines; }
  // The path is noted before the answer is given, so even a refused save shows where it would have
  // gone.
  bool SaveKeyInput(const std::string& dos_path) override {
    saved_to = dos_path;
    return save_ok;
  }
  void SrcSelect() override { calls.push_back("src select"); }
  void DesSelect() override { calls.push_back("des select"); }
  // The first two lists are named; any other value is logged as the destination folders.
  void Refresh(PickerList list) override {
    calls.push_back(list == PickerList::SourceFiles        ? "refresh source files"
                    : list == PickerList::DestinationFiles ? "refresh destination files"
                                                           : "refresh destination folders");
  }
  int SelectedMode() const override { return mode; }
  // The new index is stored before the callback runs, because ChooseMode reads it back through
  // SelectedMode. Selecting the index already held calls nothing. Tests that assign the mode field
  // directly bypass this and must call ChooseMode themselves.
  void SelectMode(int index) override {
    const bool changed = index != mode;
    mode = index;
    if (changed && on_mode_change) on_mode_change();
  }
  void ShowDestination(bool shown) override {
    calls.push_back(shown ? "destination shown" : "destination hidden");
  }
  bool ExcludeChecked() const override { return exclude; }
  // Clearing the box as well as logging makes a later ExcludeChecked answer false.
  void EndExclude() override {
    exclude = false;
    calls.push_back("end exclude");
  }
  void ShowHeaderLines(const std::string&, const std::string&) override {}
  // Just the latest caption is kept, already converted for comparison with UTF-8 literals.
  void SetStartCaption(const std::string& text) override { caption = U(text); }
  void SetEnabled(RunControlItem item, bool enabled) override { enabled_[Index(item)] = enabled; }
  void LockForRun(bool locked) override { calls.push_back(locked ? "lock" : "unlock"); }
  // The close is only logged. The front stays usable, so a test can go on asking the control
  // questions afterwards.
  void Close() override { calls.push_back("close window"); }
  bool GoOnToRunPass() override { return go_on_to_run; }

  bool Enabled(RunControlItem item) const { return enabled_[Index(item)]; }
  // Entries are matched as whole texts: counting "show" does not pick up "destination shown", and
  // "close script" stays apart from "close window".
  int Count(const std::string& call) const {
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
  }

 private:
  // The enumerator's number is the slot in the flag array, so it must lie from 0 to 4.
  static int Index(RunControlItem item) { return static_cast<int>(item); }
  // Starting values in enumerator order. A further enumerator needs a further slot, or Index would
  // reach past the end.
  bool enabled_[5] = {true, true, false, false, true};
};

// Gives each test its own drives, host, session and front, with a run control wired to them and a
// counter for how often the result table was shown.
class RunControlTest : public ::testing::Test {
 protected:
  // Virtual mode is switched off so that runs really change the temporary drives. The prefix is
  // cleared with it, because captions take the word from the prefix and not from the flag alone.
  RunControlTest() {
    RunState& st = s.state;
    st.SrcDir = "S:\\";
    st.DesDir = "D:\\";
    st.SrcFile = "*.*";
    st.ExeDir = "T:\\";
    st.VirtualMode = false;
    st.VirtualPrefix.clear();
    // The lambda holds a pointer to the fixture and runs only on a later mode change, when the
    // control has long been built.
    front.on_mode_change = [this] { control.ChooseMode(); };
  }

  // Literals in this source are UTF-8, while the front has to hand over script lines in CP932.
  static Strings Cp932Lines(std::initializer_list<const char*> utf8) {
    Strings out;
    for (const char* line : utf8) out.push_back(ToCp932(line));
    return out;
  }
  // The default content is two bytes long. Tests that check byte totals pass their own.
  void Src(const std::string& name, const std::string& content = "12") {
    TempDrives::Write(drives.Src() / name, content);
  }
  bool DstHas(const std::string& name) const {
    return std::filesystem::exists(drives.Dst() / name);
  }
  std::string Label(int label) const { return U(s.status.Label(label).Text); }

  // The declaration order below matters: the session refers to the file system and the host, the
  // control to the session and the front, and the subscription to the session's results. Members
  // are destroyed in reverse order, so the users go before what they refer to.
  TempDrives drives;
  std::unique_ptr<platform::DosFs> fs_backend = platform::MakeHostFs(drives.Drives());
  platform::DosFs& fs = *fs_backend;
  TestHost host;
  Session s{fs, host};
  RecordingFront front;
  RunControl control{s, front};
  int results_shown = 0;
  // Keeping the returned subscription as a member keeps the counting callback registered for the
  // whole test.
  ResultTable::ShowSubscription shown_watch = s.results.SubscribeShow([this] { ++results_shown; });
};

// One caption kind, mode and virtual setting, with the full text expected on the start button in
// UTF-8.
struct CaptionCase {
  const char* name;
  StartCaption caption;
  bool virtual_mode;
  int mode;
  const char* expected;
};

// Lets the test framework print a case by its name instead of dumping its bytes.
void PrintTo(const CaptionCase& c, std::ostream* os) { *os << c.name; }

class StartCaptionTest : public ::testing::TestWithParam<CaptionCase> {};

TEST_P(StartCaptionTest, IsBuiltFromTheStateItShows) {
  const CaptionCase& c = GetParam();
  TempDrives drives;
  std::unique_ptr<platform::DosFs> fs_backend = platform::MakeHostFs(drives.Drives());
  TestHost host;
  Session s{*fs_backend, host};
  s.state.VirtualMode = true;  // no delete warning while the mode is chosen
  ModeChoice(s, c.mode);
  // The case's own setting goes in only after the mode is chosen. The caption is computed from the
  // state at the moment of the call, so the temporary true above leaves no trace in it.
  s.state.VirtualMode = c.virtual_mode;
  s.state.VirtualPrefix = c.virtual_mode ? ToCp932("仮想") : "";
  EXPECT_EQ(U(StartCaptionText(s.state, c.caption)), c.expected);
}

// A transfer caption is prefix, operation and 開始: 仮想 + 置換(更新) + 開始 for mode 0 in virtual mode, and
// without 仮想 in a real run. The script and keyboard captions keep the prefix but not the
// operation. The re-show caption has neither, even with virtual mode on.
INSTANTIATE_TEST_SUITE_P(Captions, StartCaptionTest,
                         ::testing::Values(CaptionCase{.name = "UpdateVirtual",
                                                       .caption = StartCaption::Transfer,
                                                       .virtual_mode = true,
                                                       .mode = 0,
                                                       .expected = "仮想置換(更新)開始"},
                                           CaptionCase{.name = "UpdateReal",
                                                       .caption = StartCaption::Transfer,
                                                       .virtual_mode = false,
                                                       .mode = 0,
                                                       .expected = "置換(更新)開始"},
                                           CaptionCase{.name = "DeleteVirtual",
                                                       .caption = StartCaption::Transfer,
                                                       .virtual_mode = true,
                                                       .mode = 5,
                                                       .expected = "仮想削除開始"},
                                           CaptionCase{.name = "FileScriptVirtual",
                                                       .caption = StartCaption::FileScript,
                                                       .virtual_mode = true,
                                                       .mode = 0,
                                                       .expected = "仮想ﾌｧｲﾙ実行開始"},
                                           CaptionCase{.name = "FileScriptReal",
                                                       .caption = StartCaption::FileScript,
                                                       .virtual_mode = false,
                                                       .mode = 0,
                                                       .expected = "ﾌｧｲﾙ実行開始"},
                                           CaptionCase{.name = "KeyInputVirtual",
                                                       .caption = StartCaption::KeyInput,
                                                       .virtual_mode = true,
                                                       .mode = 0,
                                                       .expected = "仮想実行開始"},
                                           CaptionCase{.name = "ShowInputAgainHasNoPrefix",
                                                       .caption = StartCaption::ShowInputAgain,
                                                       .virtual_mode = true,
                                                       .mode = 0,
                                                       .expected = "入力画面再表示"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Follows one copy from the chosen mode to the refreshed lists. The two files hold 3 and 4 bytes,
// which gives the 7 expected in the last progress report.
TEST_F(RunControlTest, InteractiveRunCopiesShowsResultsAndRefreshesTheDestination) {
  Src("A.TXT", "123");
  Src("B.TXT", "4567");
  front.mode = 2;
  control.ChooseMode();
  s.state.DesUnconfirmed = false;
  ASSERT_EQ(front.caption, "コピー開始");

  control.Start();

  EXPECT_TRUE(DstHas("A.TXT") && DstHas("B.TXT"));
  EXPECT_EQ(s.state.DoneTotal, 2);
  EXPECT_EQ(results_shown, 1);
  EXPECT_TRUE(front.Enabled(RunControlItem::MenuOD));
  // The exact order is checked: the refresh falls between lock and unlock, so the front is still
  // held while its list is reloaded. The first entry comes from ChooseMode, before the Start.
  EXPECT_EQ(front.calls,
            (Strings{"destination shown", "lock", "refresh destination files", "unlock"}));
  EXPECT_FALSE(control.Running());
  // The Start's last progress word: both files, their bytes, no file in hand.
  ASSERT_FALSE(host.progress.empty());
  EXPECT_EQ(host.progress.back().files_done, 2);
  EXPECT_EQ(host.progress.back().bytes_done, 7u);
  EXPECT_FALSE(host.progress.back().InFile());
}

// The lock is taken and given back even when no file is handled, but with a done total of 0 the
// result table stays hidden and no list is reloaded.
TEST_F(RunControlTest, RunThatDidNothingShowsNothingAndRefreshesNothing) {
  front.mode = 0;  // update: nothing is in D:\ to update
  Src("A.TXT");
  control.Start();
  EXPECT_EQ(s.state.DoneTotal, 0);
  EXPECT_EQ(results_shown, 0);
  EXPECT_EQ(front.calls, (Strings{"lock", "unlock"}));
}

TEST_F(RunControlTest, ExcludeModeLeavesTheSelectedFileOutForOneRun) {
  Src("A.TXT");
  Src("B.TXT");
  front.mode = 2;
  control.ChooseMode();
  s.state.DesUnconfirmed = false;
  s.state.FileSelected = true;
  s.state.SrcFile = "A.TXT";
  // The selected name in SrcFile is the one to leave out, while this mask says which files the run
  // covers. With *.* over A.TXT and B.TXT, only B.TXT is copied.
  host.mask = "*.*";
  front.exclude = true;

  control.Start();

  EXPECT_FALSE(DstHas("A.TXT"));
  EXPECT_TRUE(DstHas("B.TXT"));
  // Both the run's own flag and the front's check box are reset, so the next Start would take
  // A.TXT again.
  EXPECT_FALSE(s.state.ExcludeRun);
  EXPECT_EQ(front.Count("end exclude"), 1);
}

// A paused script spans two Starts. It stays in script mode with its window kept between them, and
// only the end of the last line restores the interactive captions, menus and labels.
TEST_F(RunControlTest, FileScriptPausesResumesAndEndsInTheInteractiveState) {
  front.lines = Cp932Lines({"MD D:\\ONE", "PAUSE", "MD D:\\TWO"});
  control.ScriptFileLoaded();
  EXPECT_EQ(Label(kScriptDoneLine), "ファイルを実行します");
  EXPECT_EQ(front.caption, "ﾌｧｲﾙ実行開始");
  EXPECT_FALSE(front.Enabled(RunControlItem::MenuFK));
  EXPECT_FALSE(front.Enabled(RunControlItem::ModeGroup));

  control.Start();  // check pass and run pass, up to the PAUSE
  EXPECT_TRUE(std::filesystem::is_directory(drives.Dst() / "ONE"));
  EXPECT_FALSE(std::filesystem::exists(drives.Dst() / "TWO"));
  EXPECT_TRUE(s.state.ScriptMode);
  // PAUSE is the second of three lines, so one line, MD D:\TWO, is still to run.
  EXPECT_EQ(s.state.PauseRemaining, 1);
  // The check pass and the run pass each hide the window once. A pause does not close it, because
  // the rest of the script is still needed.
  EXPECT_EQ(front.Count("hide"), 2);
  EXPECT_EQ(front.Count("close script"), 0);
  EXPECT_EQ(front.caption, "ﾌｧｲﾙ実行開始");

  // Dropping the earlier entries leaves just the calls of the resumed part for the exact
  // comparison below.
  front.calls.clear();
  control.Start();  // resumes after the PAUSE without a check
  EXPECT_TRUE(std::filesystem::is_directory(drives.Dst() / "TWO"));
  EXPECT_FALSE(s.state.ScriptMode);
  // There is no "show" and only one "hide", so no check pass took place. The folders are selected
  // again and the script closed before the three lists are reloaded, and the unlock comes last.
  EXPECT_EQ(front.calls, (Strings{"lock", "hide", "src select", "des select", "close script",
                                  "refresh source files", "refresh destination files",
                                  "refresh destination folders", "unlock"}));
  EXPECT_EQ(front.caption, "置換(更新)開始");
  EXPECT_TRUE(front.Enabled(RunControlItem::MenuFK));
  EXPECT_TRUE(front.Enabled(RunControlItem::ModeGroup));
  EXPECT_EQ(Label(kScriptDoneLine), "");
  EXPECT_EQ(Label(kScriptRunningLine), "");
  // The destination needs confirming again before an interactive run, since the script has just
  // ended.
  EXPECT_TRUE(s.state.DesUnconfirmed);
}

// The first line is valid and the second names no known command. Because the check pass covers
// both before anything runs, ONE is not created, and the script stays loaded with its window
// showing for correction.
TEST_F(RunControlTest, FailedCheckOnlyChecks) {
  front.lines = Cp932Lines({"MD D:\\ONE", "KOPY"});
  control.ScriptFileLoaded();
  control.Start();
  EXPECT_FALSE(std::filesystem::exists(drives.Dst() / "ONE"));
  EXPECT_TRUE(s.state.ScriptMode);
  EXPECT_FALSE(s.state.ScriptChecked);
  EXPECT_EQ(front.Count("show"), 1);
  EXPECT_EQ(front.Count("hide"), 0);
  EXPECT_EQ(front.caption, "ﾌｧｲﾙ実行開始");
}

// Without lines neither the checked flag nor the ok flag may be left set, and the window must not
// hide, since the text in it still has to be corrected.
TEST_F(RunControlTest, TextThatIsNoScriptFailsThePassAndKeepsTheWindow) {
  front.lines = std::nullopt;
  control.ScriptFileLoaded();
  control.Start();
  EXPECT_FALSE(s.state.ScriptChecked);
  EXPECT_FALSE(s.state.ScriptOk);
  EXPECT_EQ(front.Count("hide"), 0);
  EXPECT_TRUE(s.state.ScriptMode);
}

TEST_F(RunControlTest, EditedScriptIsCheckedAgainBeforeItRuns) {
  front.lines = Cp932Lines({"MD D:\\ONE"});
  control.ScriptFileLoaded();
  s.state.ScriptChecked = true;  // checked before, then edited
  front.modified = true;
  // The replacement line cannot pass a check. The checked flag going from true to false therefore
  // shows that the modified text was looked at again instead of trusting the old result.
  front.lines = Cp932Lines({"KOPY"});
  control.Start();
  EXPECT_FALSE(s.state.ScriptChecked);
  EXPECT_FALSE(std::filesystem::exists(drives.Dst() / "ONE"));
}

// The check has passed here, so the refusal alone keeps ONE from being created. The script is then
// unloaded as after a cancelled run, with the stop flag left set.
TEST_F(RunControlTest, RunPassRefusedBetweenThePassesEndsTheScriptUndone) {
  front.lines = Cp932Lines({"MD D:\\ONE"});
  front.go_on_to_run = false;
  control.ScriptFileLoaded();
  control.Start();
  EXPECT_FALSE(std::filesystem::exists(drives.Dst() / "ONE"));
  EXPECT_FALSE(s.state.ScriptMode);
  EXPECT_EQ(s.state.StopFlag, kStop);
  EXPECT_EQ(front.Count("close script"), 1);
}

// Keyboard input goes through three stages: a Start runs it, the next Start only brings its window
// back, and Cancel saves and unloads it. The caption announces which of them the button will do
// next.
TEST_F(RunControlTest, KeyboardInputRunsUncheckedThenOnlyShowsItselfAgain) {
  front.lines = Cp932Lines({"MD D:\\ONE"});
  control.KeyInputLoaded();
  EXPECT_EQ(Label(kScriptDoneLine), "ｷｰﾎﾞｰﾄﾞ入力を実行します");
  EXPECT_EQ(front.caption, "実行開始");
  EXPECT_FALSE(front.Enabled(RunControlItem::MenuFR));
  EXPECT_TRUE(front.Enabled(RunControlItem::MenuFK));

  control.Start();
  EXPECT_TRUE(std::filesystem::is_directory(drives.Dst() / "ONE"));
  EXPECT_EQ(front.Count("show"), 0) << "unchanged keyboard input has no check pass";
  EXPECT_TRUE(s.state.ShowInputAgain);
  EXPECT_EQ(front.caption, "入力画面再表示");
  // Virtual mode switched meanwhile leaves that caption alone.
  control.SetVirtualMode(true);
  EXPECT_EQ(front.caption, "入力画面再表示");

  std::filesystem::remove(drives.Dst() / "ONE");
  control.Start();
  EXPECT_EQ(front.Count("show"), 1);
  EXPECT_FALSE(std::filesystem::exists(drives.Dst() / "ONE")) << "the re-show runs nothing";
  // The virtual setting made while the re-show caption was up takes effect now, when the caption
  // is built for a run again.
  EXPECT_EQ(front.caption, "仮想実行開始");

  control.Cancel();
  // The path is the ExeDir from the fixture, T:\, followed by the file name. The front only
  // records it, so no file is written.
  EXPECT_EQ(front.saved_to, "T:\\Sumbra.tmp");
  EXPECT_FALSE(s.state.ScriptMode || s.state.KeyInput || s.state.ShowInputAgain);
  EXPECT_TRUE(front.Enabled(RunControlItem::MenuFR));
  EXPECT_EQ(front.caption, "仮想置換(更新)開始");
}

// The stop and the cleared pause, 3 down to 0, happen regardless of the save. Unloading depends on
// it: after a failed save the input stays in its window, so the typed text is not lost.
TEST_F(RunControlTest, KeyboardInputThatCannotBeSavedStaysLoaded) {
  front.lines = Cp932Lines({"REM"});
  control.KeyInputLoaded();
  s.state.PauseRemaining = 3;
  front.save_ok = false;
  control.Cancel();
  EXPECT_EQ(s.state.StopFlag, kStop);
  EXPECT_EQ(s.state.PauseRemaining, 0);
  EXPECT_TRUE(s.state.ScriptMode && s.state.KeyInput);
  EXPECT_EQ(front.Count("close script"), 0);
}

TEST_F(RunControlTest, CancelDuringAScriptPassWaitsUntilThePassHasStopped) {
  for (const char* name : {"A.TXT", "B.TXT", "C.TXT", "D.TXT"}) Src(name);
  front.lines = Cp932Lines({"COPY S:\\*.TXT D:\\", "MD D:\\AFTER"});
  control.ScriptFileLoaded();
  bool cancelled = false;
  host.on_process = [&] {
    // ResultRow starts at 1, so the sum reaches 4 after three steps, for example one file done and
    // two rows written. That puts the Cancel inside the copy and before its end.
    if (cancelled || s.state.DoneTotal + s.state.ResultRow < 4) return;
    // Set before the call, so the callback cancels once and returns at once on later turns.
    cancelled = true;
    control.Cancel();
    // The pass in hand keeps its folders and its mode until it has stopped.
    EXPECT_TRUE(s.state.ScriptMode);
    EXPECT_EQ(s.state.SrcDir, "S:\\");
    EXPECT_TRUE(s.state.CopyStep);
  };
  control.Start();
  ASSERT_TRUE(cancelled);
  // The copy stopped short of the last of the four files, and the MD line behind it was not
  // reached.
  EXPECT_FALSE(DstHas("D.TXT"));
  EXPECT_FALSE(std::filesystem::exists(drives.Dst() / "AFTER"));
  EXPECT_FALSE(s.state.ScriptMode);
  // At least one close is required; the test leaves room for a further one.
  EXPECT_GE(front.Count("close script"), 1);
  EXPECT_EQ(front.caption, "置換(更新)開始");
}

TEST_F(RunControlTest, CloseDuringAPassStopsItAndClosesOnceTheStartIsOver) {
  for (const char* name : {"A.TXT", "B.TXT", "C.TXT"}) Src(name);
  front.mode = 2;
  control.ChooseMode();
  s.state.DesUnconfirmed = false;
  bool refused = false;
  host.on_process = [&] {
    if (refused) return;
    // A false answer means the window must stay for now. The request is remembered, and the guard
    // above makes sure it is made only once.
    refused = !control.CloseRequested();
    EXPECT_EQ(front.Count("close window"), 0);
  };
  control.Start();
  EXPECT_TRUE(refused);
  EXPECT_EQ(s.state.StopFlag, kStop);
  // With three files to copy, a total below 3 shows that the request cut the pass short instead of
  // waiting for its natural end.
  EXPECT_LT(s.state.DoneTotal, 3);
  // The count was 0 inside the callback and is 1 here: the control closes the window itself once
  // the Start has unwound.
  EXPECT_EQ(front.Count("close window"), 1);
  EXPECT_TRUE(control.CloseRequested()) << "no Start is running any more";
}

TEST_F(RunControlTest, ListingIsHeldLikeAStartAndACloseWaitsForItsEnd) {
  for (const char* name : {"A.TXT", "B.TXT", "C.TXT"}) Src(name);
  s.state.AttrMask = platform::kAttrArchive;
  // Switched on beforehand, so the disabled state expected below has to come from the listing.
  front.SetEnabled(RunControlItem::MenuOD, true);
  int turns = 0;
  host.on_process = [&] {
    // The counter goes up before the calls below, so only the first turn acts.
    if (++turns != 1) return;
    control.Start();  // a queued Start starts nothing
    EXPECT_FALSE(control.CloseRequested());
    EXPECT_EQ(front.Count("close window"), 0);
  };
  control.ListFolder("S:\\");
  // A second lock would mean that the Start queued from the callback had been let in.
  EXPECT_EQ(front.Count("lock"), 1);
  EXPECT_EQ(results_shown, 1);
  EXPECT_FALSE(front.Enabled(RunControlItem::MenuOD));
  EXPECT_EQ(front.Count("close window"), 1) << "the close asked for during the listing";
  EXPECT_FALSE(control.Running());
}

TEST_F(RunControlTest, StartFromInsideAPassStartsNothing) {
  for (const char* name : {"A.TXT", "B.TXT"}) Src(name);
  front.mode = 2;
  control.ChooseMode();
  s.state.DesUnconfirmed = false;
  int starts_inside = 0;
  host.on_process = [&] {
    // The old count is compared and the new one is already stored, so a nested Start that reached
    // this callback would not start another in turn.
    if (starts_inside++ > 0) return;
    control.Start();
  };
  control.Start();
  // One lock and a total of 2, not 4, show that the inner call neither took the front again nor
  // copied the two files twice.
  EXPECT_EQ(front.Count("lock"), 1);
  EXPECT_EQ(s.state.DoneTotal, 2);
}

// Goes through the delete mode in virtual, then real, then with a script loaded, to show when the
// warning and the caption follow the mode group.
TEST_F(RunControlTest, ModesAndVirtualModeOnlyChangeTheInteractiveState) {
  control.SetVirtualMode(true);
  front.mode = 5;
  control.ChooseMode();
  EXPECT_EQ(front.calls.back(), "destination hidden");
  EXPECT_EQ(front.caption, "仮想削除開始");
  EXPECT_TRUE(host.boxes.empty()) << "no warning in virtual mode";

  // Leaving virtual mode with delete already chosen makes the deletion real, so the warning
  // skipped earlier appears at this point.
  control.SetVirtualMode(false);
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(U(host.boxes[0].text), "削除実行します");
  EXPECT_EQ(front.caption, "削除開始");

  control.ScriptFileLoaded();
  front.mode = 2;
  control.ChooseMode();
  // Mode 2 would have cleared the delete step, as a copy does not delete. It is still set, so
  // ChooseMode left the state alone.
  EXPECT_TRUE(s.state.DeleteStep) << "a loaded script keeps the mode group from the run";
  control.SetVirtualMode(true);
  EXPECT_EQ(front.caption, "仮想ﾌｧｲﾙ実行開始");
}

}  // namespace
}  // namespace sumbra::testing

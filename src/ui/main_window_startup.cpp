// The main window's start-up and shutdown: its place and size from the screen, the settings
// file read into the run state and the pickers, the keyboard-input file emptied, and the
// settings written back at the end.
#include <cctype>
#include <optional>

#include "app/settings.h"
#include "platform/sjis.h"
#include "state/folder_path.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"
#include "ui/qt_text.h"

namespace sumbra::ui {

void TForm1::FormCreate(const StartupEnv& env) {
  RunState& st = s_.state;

  // Geometry from the screen; the layout may not shrink the window below it.
  centralWidget()->setMinimumSize(0, 0);
  resize(env.screen.width(), env.screen.height() - 24);
  move((env.screen.width() - width()) / 2, 0);
  st.ScaleX = ScaleXFor(env.screen.width());

  for (int label = kPassLine; label <= kScriptRunningLine; ++label) s_.status.SetText(label, {});

  const std::string dos_folder = s_.fs.DosPathOf(env.data_folder).value_or(std::string());
  st.ExePath = ExePathOf(WithTrailingBackslash(dos_folder) + "SUMBRA");
  st.ExeDir = ExeDirOf(st.ExePath);

  std::string ini_host = env.data_folder + "/" + kSettingsFileName;
  if (auto resolved = s_.fs.HostPath(st.ExeDir + kSettingsFileName)) ini_host = *resolved;
  ini_ = std::make_unique<platform::ProfileFile>(ini_host);

  // The keyboard-input file starts empty with every run of the program.
  if (int tmp = s_.fs.FileCreate(st.ExeDir + kKeyInputFileName); tmp >= 0) {
    s_.fs.FileClose(tmp);
  } else {
    Error(sjis::Cp932("ﾌｧｲﾙ ") + st.ExeDir + kKeyInputFileName + sjis::Cp932(" を作成できません"));
  }

  st.SubDirList.clear();
  st.DesNameList.clear();

  // A first folder that no drive reaches leaves the pickers on the program's folder.
  const auto first_folder =
      env.first_folder.empty() ? std::nullopt : s_.fs.DosPathOf(env.first_folder);
  ReadSettings(*ini_, st, first_folder.value_or(st.ExePath));
  // A refused line leaves its key at the default or its drive unmapped; the user is told
  // where, on the notice line, without stopping the start.
  for (const platform::RefusedProfileLine& line : ini_->RefusedLines()) {
    Notice(RefusedSettingsLineText(st.ExeDir + kSettingsFileName, line.number));
  }

  if (st.SortOrder == kSortByDate) {
    MenuOLSd->setChecked(true);
  } else if (st.SortOrder == kSortBySize) {
    MenuOLSs->setChecked(true);
  } else {
    MenuOLSn->setChecked(true);
  }

  // Both pickers start on the process's current folder, then go to the saved ones.
  const std::string start_folder = s_.fs.GetCurrentDir();
  DirectoryListBox1->SetDirectory(start_folder);
  DirectoryListBox2->SetDirectory(start_folder);
  ConnectHandlers();
  UpdateUndoItem();
  BringPickersToSavedFolders();

  MenuMV->setChecked(st.VirtualMode);
  st.VirtualPrefix = VirtualPrefixFor(st.VirtualMode);

  st.ScriptMode = false;
  st.KeyInput = false;
  st.ShowInputAgain = false;
  st.CheckDes = true;
  st.NewerOnly = true;
  st.CopyStep = false;
  st.WithSubDirs = false;
  st.MoveMode = false;
  st.DeleteStep = false;
  st.OpName = sjis::Cp932("置換(更新)");
  st.ExcludeRun = false;
  st.ReadOnlyPolicy = kPolicyAsk;
  st.DesUnconfirmed = true;

  SrcSelect();
  DesSelect();
  LabelsShow();
  SetFileList1Colour(false);
  edit1_good_ = Edit1->text();
  edit2_good_ = Edit2->text();
}

void TForm1::BringPickersToSavedFolders() {
  RunState& st = s_.state;
  // A folder is usable when it can be made the current folder; the test leaves it current.
  // The pickers take the folder as the file system spells it in full, so a saved value
  // without a drive still lands where the test found it.
  auto usable = [this](const std::string& folder) -> std::optional<std::string> {
    if (folder.empty() || !s_.fs.SetCurrentDir(folder)) return std::nullopt;
    return s_.fs.GetCurrentDir();
  };
  auto bring = [](vcl::DriveComboBox* drive, vcl::DirectoryListBox* dirs,
                  const std::string& folder) {
    drive->SetDrive(static_cast<char>(std::toupper(static_cast<unsigned char>(folder[0]))));
    dirs->SetDirectory(folder);
  };
  auto read = usable(st.IniReadDir);
  if (!read) return;
  bring(DriveComboBox1, DirectoryListBox1, *read);
  if (auto write = usable(st.IniWriteDir)) {
    bring(DriveComboBox2, DirectoryListBox2, *write);
  } else {
    bring(DriveComboBox2, DirectoryListBox2, *read);
  }
}

void TForm1::FormDestroy() {
  if (!ini_) return;
  RunState& st = s_.state;
  if (!WriteSettings(*ini_, st)) {
    // The user is told, and the rest of the shutdown still runs: the keyboard input does not
    // outlive the program on this way out either.
    const std::string shown = st.ExeDir + kSettingsFileName;
    Dialogs::Message(nullptr, FromCp932(SettingsWriteFailureText(shown)), BoxStyle::Error,
                     BoxButtons::Ok);
  }
  ini_.reset();
  s_.fs.DeleteFile(st.ExeDir + kKeyInputFileName);  // a failure is of no consequence
  st.SubDirList.clear();
  st.DesNameList.clear();
  st.DesStampBuf.clear();
}

}  // namespace sumbra::ui

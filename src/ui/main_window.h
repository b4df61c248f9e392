// The main window (TForm1): the two pickers, the recent list, the status lines, the mode
// group, Start, Cancel and Close, and the menu bar. It is the core's host (questions, event
// turns during a pass, the mask box, progress) and run control's front end: its handlers
// hand Start, Cancel, the mode and the script menus to the core's RunControl.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSize>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "session/run_control.h"
#include "state/session.h"
#include "ui/draw_coalescer.h"
#include "ui/notes_popup.h"
#include "ui/startup_env.h"
#include "ui/vcl/directory_list_box.h"
#include "ui/vcl/drive_combo_box.h"
#include "ui/vcl/file_list_box.h"
#include "ui/vcl/filter_combo_box.h"
#include "ui/vcl/radio_group.h"

namespace sumbra::ui {

class TForm2;
class TFormV;
class TForm4;
class TForm5;

class TForm1 : public QMainWindow, public Host, public RunControlFront {
  Q_OBJECT

 public:
  TForm1(platform::DosFs& fs, const StartupEnv& env);
  ~TForm1() override;

  Session& session() { return s_; }
  // Where the program's files live; the settings file object (IniFile).
  const platform::ProfileFile& IniFile() const { return *ini_; }
  // The recent list's left edge inside the window (the script window lines up with it).
  int RecentListLeft();

  // The other windows, created after this one (the main block sets them).
  TForm2* Form2 = nullptr;
  TFormV* FormV = nullptr;
  TForm4* Form4 = nullptr;
  TForm5* Form5 = nullptr;

  // Controls, under their form names.
  QWidget* Panel1;
  QWidget* Panel2;
  QWidget* Panel3;
  QWidget* Panel4;
  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label4;
  QLabel* Label5;
  QLabel* Label6;
  QLabel* Label7;
  QLabel* Label8;
  QLabel* Label9;
  QLabel* Label10;
  vcl::DriveComboBox* DriveComboBox1;
  vcl::DirectoryListBox* DirectoryListBox1;
  vcl::FileListBox* FileListBox1;
  vcl::FilterComboBox* FilterComboBox1;
  QLineEdit* Edit1;
  vcl::DriveComboBox* DriveComboBox2;
  vcl::DirectoryListBox* DirectoryListBox2;
  vcl::FileListBox* FileListBox2;
  vcl::FilterComboBox* FilterComboBox2;
  QLineEdit* Edit2;
  QListWidget* ListBox1;
  vcl::RadioGroup* RadioGroup1;
  QPushButton* BtnCancel;
  QPushButton* BtnStart;
  QPushButton* BtnEnd;

  QMenuBar* MainMenu1;
  QMenu* MenuF;
  QAction* MenuFR;
  QAction* MenuFK;
  QAction* MenuFU;
  QAction* MenuFX;
  QMenu* MenuM;
  QAction* MenuMV;
  QAction* MenuME;
  QMenu* MenuO;
  QAction* MenuOF;
  QAction* MenuOD;
  QAction* MenuOLSrc;
  QAction* MenuOLDes;
  QMenu* MenuOLSort;
  QAction* MenuOLSn;
  QAction* MenuOLSd;
  QAction* MenuOLSs;
  QMenu* MenuH;
  QAction* MenuHH;
  QAction* MenuHV;

  // The status bar: what a running pass has done so far, notes from the file system, and
  // why the last failure failed. Notices() holds each note once, the latest last; the
  // popup lists them above the button row.
  QLabel* ProgressLabel;
  QLabel* NoticeLabel;
  NotesPopup* NoticePopup;
  const QStringList& Notices() const { return notices_; }

  // Selection (the pickers into the run state).
  void SrcSelect() override;
  void DesSelect() override;
  void LabelsShow();
  void DirectoryListBox1Change();
  void FileListBox1Change();
  void Edit1Change();
  void Edit2Change();
  void DirectoryListBox2Change();

  // Run control.
  void BtnStartClick();
  void BtnCancelClick();
  void RadioGroup1Click();
  void MenuMVClick();
  void MenuMEClick();

  // Menu commands.
  void MenuFRClick();
  void MenuFKClick();
  // Undoes the newest journaled real run of this user, once the user agreed to what it puts
  // back; its rows go to the results window.
  void MenuFUClick();
  // Enabled while there is a journaled run to undo; asked each time the menu opens, since a
  // run of sumbra-cli may have been journaled meanwhile.
  void UpdateUndoItem();
  void MenuFXClick();
  void BtnEndClick();
  void MenuOFClick();
  void MenuODClick();
  void MenuOLSrcClick();
  void MenuOLDesClick();
  void MenuOLSnClick();
  void MenuOLSdClick();
  void MenuOLSsClick();
  void MenuHHClick();
  void MenuHVClick();

  // True while a Start is being handled (a pass or a script may be running).
  bool Running() const { return control_.Running(); }

  // Host.
  ReadOnlyAnswer AskReadOnly(const std::string& text) override;
  bool Confirm(const std::string& text) override;
  void Inform(const std::string& text) override;
  void Error(const std::string& text) override;
  void Failure(const FailureRecord& failure) override;
  void ProcessMessages() override;
  std::string MaskText() const override;
  void Notice(const std::string& text) override;
  void NoticeOfEntry(const platform::NoticeText& notice) override;
  void Progress(const RunProgress& progress) override;

  // Run control's front end (main_window_front.cpp).
  void ShowScriptWindow() override;
  void HideScriptWindow() override;
  void CloseScriptWindow() override;
  bool ScriptModified() const override;
  std::optional<std::vector<std::string>> ScriptLines() override;
  bool SaveKeyInput(const std::string& dos_path) override;
  void Refresh(PickerList list) override;
  int SelectedMode() const override;
  void SelectMode(int index) override;
  void ShowDestination(bool shown) override;
  bool ExcludeChecked() const override;
  void EndExclude() override;
  void ShowHeaderLines(const std::string& source, const std::string& destination) override;
  void SetStartCaption(const std::string& caption) override;
  void SetEnabled(RunControlItem item, bool enabled) override;
  void LockForRun(bool locked) override;
  void Close() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void BuildControls();
  void BuildMenus();
  void ConnectHandlers();
  void FormCreate(const StartupEnv& env);
  void FormDestroy();
  void BringPickersToSavedFolders();

  void SetFileList1Colour(bool exclude);
  // What the models changed, drawn together (see DrawCoalescer); the bits name the parts.
  enum DrawPart : unsigned {
    kDrawRecent = 1u << 0,
    kDrawProgress = 1u << 1,
    kDrawNotes = 1u << 2,
    kDrawStatusFirst = 1u << 3,  // the pass line; the other status lines follow
  };
  static unsigned StatusPart(int label) { return kDrawStatusFirst << (label - kPassLine); }
  void Draw(unsigned parts);
  // Before a box opens: everything up to now on the screen, the progress as it stands.
  void DrawBeforeBox();
  void ShowStatusLine(int label);
  void ShowNote(const QString& shown);  // in the status bar, and kept in Notices()
  void ShowNotes();
  void ShowRecentList();
  void ShowProgress();
  void CheckMaskEdit(QLineEdit* edit, QString& last_good);

  Session s_;
  RunControl control_{s_, *this};
  std::unique_ptr<platform::ProfileFile> ini_;
  QColor window_colour_;
  QColor menu_colour_;

  QString edit1_good_;
  QString edit2_good_;
  QStringList notices_;
  DrawCoalescer drawing_{[this](unsigned parts) { Draw(parts); }};
  RunProgress progress_shown_;
  StatusLines::Subscription status_changes_;
  RecentList::Subscription recent_changes_;
};

}  // namespace sumbra::ui

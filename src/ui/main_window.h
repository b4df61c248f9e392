// The main window (TForm1): the two pickers, the recent list, the status lines, the mode
// group, Start, Cancel and Close, and the menu bar. It is the core's host: message boxes,
// event turns during a pass, the mask box and the results window go through it.
#pragma once

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSize>

#include <memory>
#include <string>

#include "platform/profile.h"
#include "state/session.h"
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

// What start-up takes from outside: the screen the window is sized to, and the host folder
// that holds "Sumbra.ini" and "Sumbra.tmp" (the program's folder, or the user's settings
// folder when that cannot be written). The folder must be reachable through a drive.
struct StartupEnv {
  QSize screen;
  std::string data_folder;
};

class TForm1 : public QMainWindow, public Host {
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
  // why the last failure failed.
  QLabel* ProgressLabel;
  QLabel* NoticeLabel;
  const QStringList& Notices() const { return notices_; }

  // Selection (the pickers into the run state).
  void SrcSelect();
  void DesSelect();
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
  bool Running() const { return running_; }

  // Host.
  BoxAnswer MessageBox(const std::string& text, BoxStyle style, BoxButtons buttons) override;
  void Failure(const std::string& text, const std::string& reason) override;
  void ProcessMessages() override;
  std::string MaskText() const override;
  void ShowResultsWindow() override;
  void HideScriptWindow() override;
  void Notice(const std::string& text) override;
  void FileProgress(std::uint64_t copied, std::uint64_t total) override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  class RunLock;

  void BuildControls();
  void BuildMenus();
  void ConnectHandlers();
  void FormCreate(const StartupEnv& env);
  void FormDestroy();
  void BringPickersToSavedFolders();

  void StartBody();
  void ScriptBranch();
  void InteractiveBranch();
  void EndOfScript();     // R1 to R6
  void ReturnToStart();   // R2 to R5
  bool CancelTeardown();  // the script part of Cancel; false when the input could not be saved
  void FinishDeferredCancel();

  void SetFileList1Colour(bool exclude);
  void ShowStatusLine(int label);
  void ShowNote(const QString& shown);  // in the status bar, and kept in Notices()
  void ShowRecentList();
  void ResetProgress();
  void UpdateProgress(bool force);
  void CheckMaskEdit(QLineEdit* edit, QString& last_good);

  Session s_;
  std::unique_ptr<platform::ProfileFile> ini_;
  QColor window_colour_;
  QColor menu_colour_;

  bool running_ = false;
  bool cancel_pending_ = false;
  bool close_pending_ = false;
  QString edit1_good_;
  QString edit2_good_;
  QStringList notices_;

  // Progress of the Start in hand, counted from the file rows it wrote.
  QElapsedTimer progress_clock_;
  int progress_row_ = 1;
  long long progress_files_ = 0;
  long double progress_bytes_ = 0;
  int file_share_ = -1;  // percent of the large file being copied, -1 when none
};

}  // namespace sumbra::ui

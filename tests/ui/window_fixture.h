// The program's five windows over a fresh temporary folder: drives S: (src), D: (dst) and
// T: (the whole folder), the program's own files in T:\PROG. Message boxes and file
// dialogs answer from the test queues, so no test waits on a modal loop.
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QSize>
#include <QTest>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/dos/dos_layer.h"
#include "platform/sjis.h"
#include "support/cp932_text.h"
#include "support/temp_drives.h"
#include "ui/app_windows.h"
#include "ui/dialogs.h"
#include "ui/qt_text.h"

namespace sumbra::testing {

class WindowFixture {
 public:
  explicit WindowFixture(platform::DriveMap extra_drives = {}) {
    ui::Dialogs::SetTestMode(true);
    ui::Dialogs::ClearShown();
    std::filesystem::create_directories(Prog());
    drive_map_ = drives_.Drives();
    for (const auto& [letter, folder] : extra_drives) drive_map_[letter] = folder;
  }
  ~WindowFixture() { Close(); }

  std::filesystem::path Prog() const { return drives_.Root() / "prog"; }
  std::filesystem::path Ini() const { return Prog() / "Sumbra.ini"; }
  std::filesystem::path Tmp() const { return Prog() / "Sumbra.tmp"; }
  const TempDrives& Drives() const { return drives_; }

  // Settings file text (UTF-8 in the test source, written as CP932).
  void WriteIni(const std::string& utf8) { TempDrives::Write(Ini(), ToCp932(utf8)); }

  void SetStartDrive(std::string folder) { start_drive_ = std::move(folder); }
  void Start(QSize screen = {1024, 768}, std::string data_folder = {},
             std::string first_folder = {}) {
    fs_ = std::make_unique<platform::DosLayer>(drive_map_);
    // The process's folder at start-up is whatever the test runner left; pin it on a drive.
    fs_->SetCurrentDir(start_drive_);
    start_folder_ = fs_->GetCurrentDir();
    ui::StartupEnv env;
    env.screen = screen;
    env.data_folder = data_folder.empty() ? Prog().string() : data_folder;
    env.first_folder = std::move(first_folder);
    windows_ = std::make_unique<ui::AppWindows>(*fs_, env);
  }
  // Program end: the windows go in reverse order, the main window last.
  void Close() { windows_.reset(); }

  ui::TForm1& W() { return *windows_->Form1; }
  ui::AppWindows& Windows() { return *windows_; }
  Session& S() { return windows_->Form1->session(); }
  platform::DosLayer& Fs() { return *fs_; }
  // The process's current folder before start-up, as the file system gave it.
  const std::string& StartFolder() const { return start_folder_; }

 private:
  TempDrives drives_;
  platform::DriveMap drive_map_;
  std::unique_ptr<platform::DosLayer> fs_;
  std::unique_ptr<ui::AppWindows> windows_;
  std::string start_folder_;
  std::string start_drive_ = "T:\\";
};

// A CP932 core text as the windows show it.
inline QString Q(const std::string& cp932) { return ui::FromCp932(cp932); }
// A program text written in UTF-8 here, as CP932.
// Types text into a widget as key presses, one character at a time (QTest's own key clicks
// take ASCII only).
inline void TypeText(QWidget* widget, const QString& text) {
  for (const QChar ch : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(widget, &press);
  }
}

inline int CountShown(const QString& text) {
  int n = 0;
  for (const auto& shown : ui::Dialogs::Shown()) n += shown.text == text ? 1 : 0;
  return n;
}

}  // namespace sumbra::testing

// Where the program keeps its settings and keyboard-input files: beside itself when it can
// write there, else in the user's settings folder; and where it reads its manual.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTest>

#include <cstdlib>
#include <filesystem>

#include "support/temp_drives.h"
#include "ui/app_paths.h"

using namespace sumbra;
using sumbra::testing::TempDrives;

class AppPathsTest : public QObject {
  Q_OBJECT

 private slots:
  void WritableProgramFolderHoldsTheFiles();
  void ReadOnlyProgramFolderUsesTheSettingsFolder();
  void InstalledProgramReadsTheManualFromItsDataFolder();
  void WithoutAHomeTheAccountsHomeHoldsTheSettings_data();
  void WithoutAHomeTheAccountsHomeHoldsTheSettings();
};

void AppPathsTest::WritableProgramFolderHoldsTheFiles() {
  TempDrives t;
  const auto program = t.Root() / "bin";
  std::filesystem::create_directories(program);
  const ui::DataFolder folder = ui::ChooseDataFolder(program.string());
  QCOMPARE(QString::fromStdString(folder.host_path), QString::fromStdString(program.string()));
  QVERIFY(folder.beside_program);
}

void AppPathsTest::ReadOnlyProgramFolderUsesTheSettingsFolder() {
  TempDrives t;
  const auto program = t.Root() / "usr-bin";
  TempDrives::Write(program / "Sumbra.hlp", "<html>manual</html>");
  ::chmod(program.c_str(), 0555);
  const auto config = t.Root() / "config";
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  const ui::DataFolder folder = ui::ChooseDataFolder(program.string());
  ::unsetenv("XDG_CONFIG_HOME");
  QVERIFY(!folder.beside_program);
  QCOMPARE(QString::fromStdString(folder.host_path),
           QString::fromStdString((config / "sumbra").string()));
  QVERIFY(std::filesystem::is_directory(config / "sumbra"));
  // The manual is read where it lies; the settings folder holds the user's files only.
  QCOMPARE(QString::fromStdString(ui::HelpSourceFolder(program.string())),
           QString::fromStdString(program.string()));
  QVERIFY(!std::filesystem::exists(config / "sumbra" / "Sumbra.hlp"));
}

void AppPathsTest::InstalledProgramReadsTheManualFromItsDataFolder() {
  TempDrives t;
  const auto prefix = t.Root() / "usr";
  std::filesystem::create_directories(prefix / "bin");
  TempDrives::Write(prefix / "share" / "sumbra" / "Sumbra.hlp", "<html>manual</html>");
  const auto config = t.Root() / "config";
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  // Writable or not (root writes anywhere), bin/ is the package's.
  const ui::DataFolder folder = ui::ChooseDataFolder((prefix / "bin").string());
  ::unsetenv("XDG_CONFIG_HOME");
  QVERIFY(!folder.beside_program);
  QCOMPARE(QString::fromStdString(ui::HelpSourceFolder((prefix / "bin").string())),
           QString::fromStdString((prefix / "share" / "sumbra").string()));
  QVERIFY(!std::filesystem::exists(config / "sumbra" / "Sumbra.hlp"));
  QVERIFY(!std::filesystem::exists(prefix / "bin" / "Sumbra.hlp"));
}

void AppPathsTest::WithoutAHomeTheAccountsHomeHoldsTheSettings_data() {
  QTest::addColumn<bool>("set");
  QTest::addColumn<QString>("home");
  QTest::newRow("no HOME") << false << "";
  QTest::newRow("empty HOME") << true << "";
  QTest::newRow("relative HOME") << true << "somewhere";
}

void AppPathsTest::WithoutAHomeTheAccountsHomeHoldsTheSettings() {
  QFETCH(bool, set);
  QFETCH(QString, home);
  // A program started from a service or cron may have no HOME: its settings and the
  // keyboard-input file it empties at every start must not land in a folder of /tmp that
  // another user made, with a link in it to one of this user's files.
  const char* was_home = std::getenv("HOME");
  const std::string old_home = was_home ? was_home : "";
  const char* was_xdg = std::getenv("XDG_CONFIG_HOME");
  const std::string old_xdg = was_xdg ? was_xdg : "";
  ::unsetenv("XDG_CONFIG_HOME");
  if (set) {
    ::setenv("HOME", home.toStdString().c_str(), 1);
  } else {
    ::unsetenv("HOME");
  }
  const std::string folder = ui::UserSettingsFolder();
  if (was_home) ::setenv("HOME", old_home.c_str(), 1);
  if (was_xdg) ::setenv("XDG_CONFIG_HOME", old_xdg.c_str(), 1);
  const passwd* entry = ::getpwuid(::geteuid());
  QVERIFY(entry != nullptr);
  QCOMPARE(QString::fromStdString(folder),
           QString::fromStdString(std::string(entry->pw_dir) + "/.config/sumbra"));
}

QTEST_MAIN(AppPathsTest)
#include "app_paths_test.moc"

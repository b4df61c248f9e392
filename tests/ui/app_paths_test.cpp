// Where the program keeps its settings and keyboard-input files: beside itself when it can
// write there, else in the user's settings folder; and where it reads its manual.
#include <sys/stat.h>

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

QTEST_MAIN(AppPathsTest)
#include "app_paths_test.moc"

// Where the program keeps its settings and keyboard-input files: beside itself when it can
// write there, else in the user's settings folder, with the help file brought along.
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
  QCOMPARE(TempDrives::Read(config / "sumbra" / "Sumbra.hlp"), std::string("<html>manual</html>"));
}

QTEST_MAIN(AppPathsTest)
#include "app_paths_test.moc"

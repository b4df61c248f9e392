// Where the desktop program starts: the folder of its files (beside a build, the user's
// settings folder for an installed program), and, when the settings file's Drives section
// does not reach it, a notice, then the user's settings folder on the default drives, with
// the unreachable settings file left as it was. The manual stays where it was installed, and
// the pickers of a program whose files are in the settings folder start in the user's home.
#include <QTest>

#include <cstdlib>
#include <filesystem>

#include "platform/dos/dos_layer.h"
#include "platform/profile.h"
#include "support/temp_drives.h"
#include "ui/app_windows.h"
#include "ui/dialogs.h"
#include "ui/help_viewer.h"
#include "ui/startup_place.h"

using namespace sumbra;
using sumbra::testing::TempDrives;

class StartupPlaceTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    ui::Dialogs::SetTestMode(true);
    ui::Dialogs::ClearShown();
  }
  void Place_data();
  void Place();
  void FallbackWithoutShiftJisFormRefusesToStart();
};

namespace {

// A program laid out as a build (the manual beside it) or as an installed one
// (prefix/bin and prefix/share/sumbra), and the user's settings folder, in one temporary root.
struct Layout {
  explicit Layout(bool installed, const std::string& config_name = "config") {
    prefix = t.Root() / "prefix";
    program = installed ? prefix / "bin" : prefix / "build";
    manual = installed ? prefix / "share" / "sumbra" / "Sumbra.hlp" : program / "Sumbra.hlp";
    TempDrives::Write(manual, "<html>manual</html>");
    std::filesystem::create_directories(program);
    config = t.Root() / config_name / "sumbra";
    ::setenv("XDG_CONFIG_HOME", (t.Root() / config_name).c_str(), 1);
    home = t.Root() / "home";
    std::filesystem::create_directories(home);
    if (const char* was = std::getenv("HOME")) old_home = was;
    ::setenv("HOME", home.c_str(), 1);
  }
  ~Layout() {
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", old_home.c_str(), 1);
  }

  TempDrives t;
  std::filesystem::path prefix, program, manual, config, home;
  std::string old_home = "/";
};

}  // namespace

void StartupPlaceTest::Place_data() {
  QTest::addColumn<bool>("installed");
  QTest::addColumn<QString>("drive_letter");  // of the Drives line written; "" writes none
  QTest::addColumn<bool>("drive_reaches");    // the line maps the folder of the settings file
  QTest::addColumn<bool>("falls_back");
  // A second Drives line, for another folder than the settings': its letter, or "".
  QTest::addColumn<QString>("other_letter");
  // Where the pickers start with no folder saved: "home" (the default drives give it C:\),
  // "files" for the folder of the program's files, "other" for the other drive's root.
  QTest::addColumn<QString>("pickers");

  QTest::newRow("build, no Drives section") << false << "" << false << false << ""
                                            << "files";
  QTest::newRow("build, Drives reach it") << false << "P" << true << false << ""
                                          << "files";
  QTest::newRow("build, Drives miss it") << false << "Q" << false << true << ""
                                         << "home";
  QTest::newRow("installed, no Drives section") << true << "" << false << false << ""
                                                << "home";
  // No drive reaches the home: the settings folder, as the only folder there is.
  QTest::newRow("installed, Drives reach it") << true << "P" << true << false << ""
                                              << "files";
  // ... and with another drive, that drive, never the settings folder.
  QTest::newRow("installed, Drives reach it and another folder")
      << true << "P" << true << false << "R"
      << "other";
  QTest::newRow("installed, Drives miss it") << true << "Q" << false << true << ""
                                             << "home";
}

void StartupPlaceTest::Place() {
  QFETCH(bool, installed);
  QFETCH(QString, drive_letter);
  QFETCH(bool, drive_reaches);
  QFETCH(bool, falls_back);
  QFETCH(QString, other_letter);
  QFETCH(QString, pickers);

  Layout l(installed);
  // A build keeps its settings beside itself, an installed program in the settings folder.
  const std::filesystem::path first = installed ? l.config : l.program;
  const std::filesystem::path elsewhere = l.t.Src();
  std::string ini = "[Mode]\nVertial=0\n";
  if (!drive_letter.isEmpty()) {
    ini += "[Drives]\n" + drive_letter.toStdString() + "=" +
           (drive_reaches ? first : elsewhere).string() + "\n";
    if (!other_letter.isEmpty())
      ini += other_letter.toStdString() + "=" + l.t.Dst().string() + "\n";
  }
  TempDrives::Write(first / "Sumbra.ini", ini);

  const auto place = ui::FindStartupPlace(l.program.string());
  QVERIFY(place);
  const std::filesystem::path expected = falls_back ? l.config : first;
  QCOMPARE(QString::fromStdString(place->data.host_path),
           QString::fromStdString(expected.string()));
  if (falls_back) {
    QCOMPARE(ui::Dialogs::Shown().size(), std::size_t{1});
    QCOMPARE(ui::Dialogs::Shown().front().text,
             QString::fromStdString(first.string()) +
                 QStringLiteral(" はどのドライブにも割り当てられていません"));
    QCOMPARE(place->drives, platform::DefaultDriveMap());
  } else {
    QVERIFY(ui::Dialogs::Shown().empty());
  }

  // The program starts there: the manual is found where the settings live, and the settings
  // are written back there at the end.
  platform::DosLayer fs(place->drives);
  {
    ui::AppWindows windows(fs, ui::StartupEnvAt(*place, QSize(1024, 768)));
    const RunState& st = windows.Form1->session().state;
    QCOMPARE(QString::fromStdString(st.ExePath),
             QString::fromStdString(fs.DosPathOf(expected.string()).value_or("?")));
    const std::string start = pickers == "home"    ? "C:\\"
                              : pickers == "other" ? other_letter.toStdString() + ":\\"
                                                   : st.ExePath;
    QCOMPARE(QString::fromStdString(windows.Form1->DirectoryListBox1->Directory()),
             QString::fromStdString(start));
    QCOMPARE(QString::fromStdString(windows.Form1->DirectoryListBox2->Directory()),
             QString::fromStdString(start));
    // The settings of the folder it started in: only the first one says Vertial=0.
    QCOMPARE(st.VirtualMode, expected != first);
  }
  // The manual is read where the build or the package put it, never copied to the settings.
  QCOMPARE(QString::fromStdString(ui::HelpSourceFolder(l.program.string())),
           QString::fromStdString(l.manual.parent_path().lexically_normal().string()));
  QVERIFY(!std::filesystem::exists(l.config / "Sumbra.hlp"));
  QVERIFY(std::filesystem::exists(expected / "Sumbra.ini"));
  if (falls_back && !installed) {
    // The settings file whose drives missed is the user's to mend: never rewritten.
    QCOMPARE(TempDrives::Read(first / "Sumbra.ini"), ini);
  }
  if (!drive_letter.isEmpty()) {
    // Written back or not, the Drives line stays as the user wrote it.
    const platform::ProfileFile written((first / "Sumbra.ini").string());
    QVERIFY(!written.ReadString("Drives", drive_letter.toStdString(), "").empty());
  }
  if (installed) QVERIFY(!std::filesystem::exists(l.program / "Sumbra.ini"));
}

void StartupPlaceTest::FallbackWithoutShiftJisFormRefusesToStart() {
  // U+00A5, the yen sign, has no CP932 form, so no drive can name the settings folder.
  Layout l(false, "config-\xC2\xA5");
  TempDrives::Write(l.program / "Sumbra.ini", "[Drives]\nQ=" + l.t.Src().string() + "\n");
  QVERIFY(!ui::FindStartupPlace(l.program.string()));
  QCOMPARE(ui::Dialogs::Shown().size(), std::size_t{2});
  QCOMPARE(ui::Dialogs::Shown().back().text,
           QString::fromStdString(l.config.string()) +
               QStringLiteral(" はどのドライブにも割り当てられていません"));
}

QTEST_MAIN(StartupPlaceTest)
#include "startup_place_test.moc"

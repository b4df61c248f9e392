// Start-up and shutdown of the main window: the screen geometry, where the program's files
// are, the settings file read at start-up and written at program end, the keyboard-input
// file, and the pickers brought to the saved folders.
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QTest>

#include <cstdlib>

#include "app/settings.h"
#include "platform/profile.h"
#include "results/result_log.h"
#include "window_fixture.h"

using namespace sumbra;
using namespace sumbra::testing;

// Drives the main window through whole program runs. Each test prepares a WindowFixture's files
// first, because Start reads the settings and empties the keyboard-input file, and then compares
// the widgets with the RunState behind them. Tests of what is saved call Close and only then open
// the settings file, since the program writes it at its end. Box counts rest on the list in
// ui::Dialogs, which covers start-up and shutdown together.
class StartupTest : public QObject {
  Q_OBJECT

 private slots:
  void FirstStartWithoutSettingsFile();
  void ControlsAndCaptions();
  // Qt Test runs a slot whose name ends in _data before the test it is named after, then runs that
  // test once per row. Column names must match the QFETCH names exactly, as they are looked up at
  // run time.
  void SettingsValues_data();
  void SettingsValues();
  void SavedFolders_data();
  void SavedFolders();
  void FirstFolderWhileNoneIsSaved_data();
  void FirstFolderWhileNoneIsSaved();
  void FoldersWrittenWithOneBackslash();
  void ScreenGeometry_data();
  void ScreenGeometry();
  void MinimumSizeKeepsCaptionsAndStatusLinesWhole();
  void LeftoverKeyboardInputIsEmptied();
  void ProgramAtDriveRoot();
  void SettingsFileThatCannotBeWritten_data();
  void SettingsFileThatCannotBeWritten();
  void KeyboardInputFileThatCannotBeCreated();
  void RefusedSettingsLineIsNoticed();
};

// With no settings file, every value checked before Close is a built-in default. After Close the
// same defaults must be found on disk, so a changed default has to be changed in both halves.
void StartupTest::FirstStartWithoutSettingsFile() {
  WindowFixture f;
  f.Start();
  auto& w = f.W();
  const RunState& st = f.S().state;

  // ExePath has no closing backslash below a drive root while ExeDir has one, so a file name can
  // be appended to ExeDir directly.
  QCOMPARE(QString::fromStdString(st.ExePath), QStringLiteral("T:\\prog"));
  QCOMPARE(QString::fromStdString(st.ExeDir), QStringLiteral("T:\\prog\\"));
  QCOMPARE(st.AttrMask, platform::kAttrArchive);
  QCOMPARE(st.SortOrder, kSortByName);
  QVERIFY(w.MenuOLSn->isChecked());
  QVERIFY(!w.MenuOLSd->isChecked() && !w.MenuOLSs->isChecked());
  QVERIFY(st.VirtualMode);
  QVERIFY(w.MenuMV->isChecked());
  QCOMPARE(w.BtnStart->text(), QStringLiteral("仮想置換(更新)開始"));
  // Both pickers on the program's folder, the default of both saved folders.
  QCOMPARE(QString::fromStdString(w.DirectoryListBox1->Directory()), QStringLiteral("T:\\prog"));
  QCOMPARE(QString::fromStdString(w.DirectoryListBox2->Directory()), QStringLiteral("T:\\prog"));
  QCOMPARE(w.Label3->text(), QStringLiteral("置換(更新)元:T:\\prog\\*.*"));
  QCOMPARE(w.Label4->text(), QStringLiteral("置換(更新)先:T:\\prog\\"));
  for (QLabel* label : {w.Label6, w.Label7, w.Label8, w.Label9}) QVERIFY(label->text().isEmpty());
  QVERIFY(!w.MenuOD->isEnabled());
  QVERIFY(!w.MenuME->isEnabled());
  QVERIFY(w.MenuFR->isEnabled() && w.MenuFK->isEnabled());
  QCOMPARE(w.RadioGroup1->ItemIndex(), 0);
  QVERIFY(st.DesUnconfirmed);
  QCOMPARE(st.ReadOnlyPolicy, std::uint8_t{kPolicyAsk});
  // Only the main window is shown at start.
  QVERIFY(!f.Windows().Form2->isVisible());
  QVERIFY(!f.Windows().Form4->isVisible());
  QVERIFY(!f.Windows().Form5->isVisible());
  QVERIFY(!f.Windows().FormV->isVisible());

  // The two files live opposite lives: Sumbra.tmp exists, empty, while the program runs and is
  // gone after Close, whereas Sumbra.ini is not created until Close.
  QVERIFY(std::filesystem::exists(f.Tmp()));
  QCOMPARE(std::filesystem::file_size(f.Tmp()), std::uintmax_t{0});
  QVERIFY(!std::filesystem::exists(f.Ini()));

  f.Close();
  QVERIFY(!std::filesystem::exists(f.Tmp()));
  // Opened after Close so that it reads the finished file. The fallbacks -1 and "" differ from all
  // expected values, so a missing key fails instead of passing as a default.
  const platform::ProfileFile ini(f.Ini().string());
  QCOMPARE(ini.ReadInteger("Option", "FileAttri", -1), 32);
  QCOMPARE(ini.ReadInteger("Option", "SortOrder", -1), kSortByName);
  QCOMPARE(ini.ReadInteger("Mode", "Vertial", -1), 1);
  // The picker reported T:\prog, but the folder is saved with a closing backslash.
  QCOMPARE(QString::fromStdString(ini.ReadString("Directory", "Read", "")),
           QStringLiteral("T:\\prog\\"));
  QCOMPARE(QString::fromStdString(ini.ReadString("Directory", "Write", "")),
           QStringLiteral("T:\\prog\\"));
  // Searches the raw text too, which fixes the key's spelling on disk. Existing settings files
  // depend on it, so it must not be corrected.
  QVERIFY(TempDrives::Read(f.Ini()).find("Vertial=") != std::string::npos);
  QVERIFY(ui::Dialogs::Shown().empty());
}

// Captions mix full-width and half-width characters and full-width spaces, and the comparisons are
// exact, so an editor that normalises the text would break this test.
void StartupTest::ControlsAndCaptions() {
  WindowFixture f;
  f.Start();
  auto& w = f.W();
  QCOMPARE(w.windowTitle(), QStringLiteral("　ファイルコピー ＆　置換  (Sumbra.exe)"));
  const std::pair<const char*, const char*> captions[] = {
      {"Label1", "コピー元  ﾃﾞｨﾚｸﾄﾘｰ･ﾌｧｲﾙ"},
      {"Label2", "選択ﾌｧｲﾙ"},
      {"Label5", "コピー先　ﾃﾞｨﾚｸﾄﾘｰ･ﾌｧｲﾙ"},
      {"Label10", "選択ファイル"},
  };
  // Labels are looked up by object name, so renaming one in the form fails here. The null check
  // comes first because the next line dereferences the result.
  for (const auto& [name, caption] : captions) {
    auto* label = w.findChild<QLabel*>(QString::fromUtf8(name));
    QVERIFY2(label, name);
    QCOMPARE(label->text(), QString::fromUtf8(caption));
  }
  QCOMPARE(w.BtnCancel->text(), QStringLiteral("中止"));
  QCOMPARE(w.BtnEnd->text(), QStringLiteral("閉じる"));
  QCOMPARE(w.Edit1->text(), QStringLiteral("*.*"));
  QCOMPARE(w.Edit2->text(), QStringLiteral("*.*"));
  const QStringList modes = {"ｺﾋﾟｰ（更新）", "ｺﾋﾟｰ（追加）", "ｺﾋﾟｰ", "ｺﾋﾟｰ(含ｻﾌﾞ)", "移動", "削除"};
  // QCOMPARE leaves the test on a mismatch, so the loop below never asks for a button that does
  // not exist. The order counts as well as the texts, because the mode is chosen by item index.
  QCOMPARE(w.RadioGroup1->Count(), modes.size());
  for (int i = 0; i < modes.size(); ++i) QCOMPARE(w.RadioGroup1->Item(i)->text(), modes[i]);
  // The buttons run left to right: Cancel, Start, Close.
  w.show();
  // Positions mean something only once show() has applied the layout. ListBox1 is mapped to window
  // coordinates below because x() is relative to a widget's own parent.
  QVERIFY(w.BtnCancel->x() < w.BtnStart->x());
  QVERIFY(w.BtnStart->x() < w.BtnEnd->x());
  // The middle column lies between the pickers.
  QVERIFY(w.Panel1->x() < w.ListBox1->mapTo(&w, QPoint()).x());
  QVERIFY(w.ListBox1->mapTo(&w, QPoint()).x() < w.Panel2->x());
  QVERIFY(!w.FilterComboBox1->isVisible() && !w.FilterComboBox2->isVisible());
}

void StartupTest::SettingsValues_data() {
  QTest::addColumn<QString>("ini");
  QTest::addColumn<int>("attr_mask");
  QTest::addColumn<int>("sort_order");
  QTest::addColumn<QString>("sort_item");
  QTest::addColumn<bool>("virtual_mode");
  QTest::addColumn<QString>("caption");

  // Text that is not a number gives the default, 32, and that default is also what Close writes
  // over the abc.
  QTest::newRow("FileAttri abc") << "[Option]\nFileAttri=abc\n"
                                 << 32 << 0 << "MenuOLSn" << true << "仮想置換(更新)開始";
  // Hexadecimal is accepted: 0x27 is 2 * 16 + 7 = 39, and it is written back with that value.
  QTest::newRow("FileAttri hex") << "[Option]\nFileAttri=0x27\n"
                                 << 39 << 0 << "MenuOLSn" << true << "仮想置換(更新)開始";
  QTest::newRow("Vertial 0") << "[Mode]\nVertial=0\n"
                             << 32 << 0 << "MenuOLSn" << false << "置換(更新)開始";
  // Any value but 0 is meant to read as on. The 5 is not kept: virtual mode is a bool, so Close
  // writes 1.
  QTest::newRow("Vertial 5") << "[Mode]\nVertial=5\n"
                             << 32 << 0 << "MenuOLSn" << true << "仮想置換(更新)開始";
  QTest::newRow("SortOrder 1") << "[Option]\nSortOrder=1\n"
                               << 32 << 1 << "MenuOLSd" << true << "仮想置換(更新)開始";
  QTest::newRow("SortOrder 2") << "[Option]\nSortOrder=2\n"
                               << 32 << 2 << "MenuOLSs" << true << "仮想置換(更新)開始";
  // Kept as read (and written back so), shown as name order.
  QTest::newRow("SortOrder 7") << "[Option]\nSortOrder=7\n"
                               << 32 << 7 << "MenuOLSn" << true << "仮想置換(更新)開始";
}

void StartupTest::SettingsValues() {
  QFETCH(QString, ini);
  QFETCH(int, attr_mask);
  QFETCH(int, sort_order);
  QFETCH(QString, sort_item);
  QFETCH(bool, virtual_mode);
  QFETCH(QString, caption);

  WindowFixture f;
  f.WriteIni(ini.toStdString());
  f.Start();
  auto& w = f.W();
  const RunState& st = f.S().state;
  QCOMPARE(st.AttrMask, attr_mask);
  QCOMPARE(st.SortOrder, sort_order);
  // Exactly one of the three sort items may be checked. For SortOrder 7 that is MenuOLSn, though
  // the state keeps the 7.
  for (QAction* item : {w.MenuOLSn, w.MenuOLSd, w.MenuOLSs}) {
    QCOMPARE(item->isChecked(), item->objectName() == sort_item);
  }
  QCOMPARE(st.VirtualMode, virtual_mode);
  QCOMPARE(w.MenuMV->isChecked(), virtual_mode);
  QCOMPARE(Q(st.VirtualPrefix), virtual_mode ? QStringLiteral("仮想") : QString());
  QCOMPARE(w.BtnStart->text(), caption);

  f.Close();
  // Completes the round trip: the file must hold the values the program worked with, not the text
  // it was given.
  const platform::ProfileFile written(f.Ini().string());
  QCOMPARE(written.ReadInteger("Option", "FileAttri", -1), attr_mask);
  QCOMPARE(written.ReadInteger("Option", "SortOrder", -1), sort_order);
  QCOMPARE(written.ReadInteger("Mode", "Vertial", -1), virtual_mode ? 1 : 0);
}

void StartupTest::SavedFolders_data() {
  QTest::addColumn<QString>("read");
  QTest::addColumn<QString>("write");
  QTest::addColumn<QString>("source");
  QTest::addColumn<QString>("destination");

  // The last two columns are what the pickers report: no closing backslash except at a drive root.
  QTest::newRow("both there") << "S:\\"
                              << "D:\\SUB"
                              << "S:\\"
                              << "D:\\SUB";
  QTest::newRow("saved with backslash") << "S:\\A\\"
                                        << "D:\\"
                                        << "S:\\A"
                                        << "D:\\";
  // The expected names take the case of the folders created on disk, A and SUB, and a capital
  // drive letter, not the case typed in the settings.
  QTest::newRow("other case") << "s:\\a"
                              << "d:\\sub\\"
                              << "S:\\A"
                              << "D:\\SUB";
  // The destination picker falls back on the source folder.
  QTest::newRow("Write missing") << "S:\\A"
                                 << "D:\\GONE"
                                 << "S:\\A"
                                 << "S:\\A";
  // Read missing: both stay on the current folder, Write is not looked at.
  QTest::newRow("Read missing, Write there") << "S:\\GONE"
                                             << "D:\\SUB"
                                             << "T:\\"
                                             << "T:\\";
}

void StartupTest::SavedFolders() {
  QFETCH(QString, read);
  QFETCH(QString, write);
  QFETCH(QString, source);
  QFETCH(QString, destination);

  WindowFixture f;
  // Only S:\A and D:\SUB are created. GONE in the rows is missing on both drives, which is what
  // makes those rows fall back.
  std::filesystem::create_directories(f.Drives().Src() / "A");
  std::filesystem::create_directories(f.Drives().Dst() / "SUB");
  f.WriteIni("[Directory]\nRead=" + read.toStdString() + "\nWrite=" + write.toStdString() + "\n");
  f.Start();
  auto& w = f.W();
  QCOMPARE(Q(w.DirectoryListBox1->Directory()), source);
  QCOMPARE(Q(w.DirectoryListBox2->Directory()), destination);
  QCOMPARE(QChar(w.DriveComboBox1->Drive()), source[0]);
  QCOMPARE(QChar(w.DriveComboBox2->Drive()), destination[0]);
  const QString src_dir = source.endsWith('\\') ? source : source + '\\';
  QCOMPARE(Q(f.S().state.SrcDir), src_dir);
  QCOMPARE(w.Label3->text(), QStringLiteral("置換(更新)元:") + src_dir + QStringLiteral("*.*"));
}

void StartupTest::FirstFolderWhileNoneIsSaved_data() {
  QTest::addColumn<QString>("ini");
  QTest::addColumn<bool>("reachable");  // a drive reaches the first folder
  QTest::addColumn<QString>("source");
  QTest::addColumn<QString>("destination");

  QTest::newRow("no folder saved") << "" << true << "S:\\A"
                                   << "S:\\A";
  // When no drive reaches the first folder, both pickers stay on the program's own folder, as they
  // do when no first folder is given.
  QTest::newRow("first folder on no drive") << "" << false << "T:\\prog"
                                            << "T:\\prog";
  // The first folder only stands in for a missing key.
  QTest::newRow("both saved") << "[Directory]\nRead=D:\\\nWrite=D:\\SUB\n"
                              << true << "D:\\"
                              << "D:\\SUB";
  QTest::newRow("only Write saved") << "[Directory]\nWrite=D:\\SUB\n"
                                    << true << "S:\\A"
                                    << "D:\\SUB";
  // A missing Write key takes the first folder, S:\A, not the source folder. That differs from a
  // saved Write folder that no longer exists, which falls back on the source.
  QTest::newRow("only Read saved") << "[Directory]\nRead=D:\\SUB\n"
                                   << true << "D:\\SUB"
                                   << "S:\\A";
}

void StartupTest::FirstFolderWhileNoneIsSaved() {
  QFETCH(QString, ini);
  QFETCH(bool, reachable);
  QFETCH(QString, source);
  QFETCH(QString, destination);

  WindowFixture f;
  // A second set of temporary folders. The fixture's drive map does not include its root, so the
  // program has no DOS path for it.
  TempDrives outside;
  std::filesystem::create_directories(f.Drives().Src() / "A");
  std::filesystem::create_directories(f.Drives().Dst() / "SUB");
  if (!ini.isEmpty()) f.WriteIni(ini.toStdString());
  const std::filesystem::path first = reachable ? f.Drives().Src() / "A" : outside.Root();
  // The third argument is the first folder, given as a host path; the program has to turn it into
  // a drive path itself.
  f.Start(QSize(1024, 768), {}, first.string());
  QCOMPARE(Q(f.W().DirectoryListBox1->Directory()), source);
  QCOMPARE(Q(f.W().DirectoryListBox2->Directory()), destination);
  f.Close();
  // Saved at the end as every folder is, so the next start comes back to it.
  const platform::ProfileFile written(f.Ini().string());
  QCOMPARE(Q(written.ReadString("Directory", "Read", "")),
           source.endsWith('\\') ? source : source + '\\');
}

void StartupTest::FoldersWrittenWithOneBackslash() {
  WindowFixture f;
  std::filesystem::create_directories(f.Drives().Dst() / "DATA");
  f.WriteIni("[Directory]\nRead=S:\\\nWrite=D:\\DATA\n[Drives]\nS=" + f.Drives().Src().string() +
             "\n");
  f.Start();
  f.Close();
  const platform::ProfileFile ini(f.Ini().string());
  QCOMPARE(QString::fromStdString(ini.ReadString("Directory", "Read", "")), QStringLiteral("S:\\"));
  QCOMPARE(QString::fromStdString(ini.ReadString("Directory", "Write", "")),
           QStringLiteral("D:\\DATA\\"));
  // The rest of the file is kept.
  QCOMPARE(QString::fromStdString(ini.ReadString("Drives", "S", "")),
           QString::fromStdString(f.Drives().Src().string()));
}

void StartupTest::ScreenGeometry_data() {
  QTest::addColumn<QSize>("screen");
  QTest::addColumn<int>("scale_x");
  QTest::addColumn<QSize>("window");
  QTest::addColumn<int>("grid_points");
  QTest::addColumn<QSize>("results");

  // The expected numbers follow from the screen. The scale is the width in percent of 640, at
  // least 100: 800 gives 125, and 512 would give 80 but stays 100. The window is as wide as the
  // screen and 24 lower: 480 - 24 = 456. The grid font is 9 points at scale 100 and 8 above it.
  QTest::newRow("640x480") << QSize(640, 480) << 100 << QSize(640, 456) << 9 << QSize(600, 387);
  QTest::newRow("661 wide") << QSize(661, 500) << 103 << QSize(661, 476) << 8 << QSize(600, 387);
  QTest::newRow("800x600") << QSize(800, 600) << 125 << QSize(800, 576) << 8 << QSize(600, 387);
  QTest::newRow("1024x768") << QSize(1024, 768) << 160 << QSize(1024, 744) << 8 << QSize(600, 387);
  QTest::newRow("1280x1024") << QSize(1280, 1024) << 200 << QSize(1280, 1000) << 8
                             << QSize(600, 387);
  // A 1024x768 screen at scale 2 is 512x384 device-independent pixels: every window fits it.
  QTest::newRow("1024x768 at scale 2")
      << QSize(512, 384) << 100 << QSize(512, 360) << 9 << QSize(512, 364);
  QTest::newRow("2048x1536 at scale 2")
      << QSize(1024, 768) << 160 << QSize(1024, 744) << 8 << QSize(600, 387);
}

void StartupTest::ScreenGeometry() {
  QFETCH(QSize, screen);
  QFETCH(int, scale_x);
  QFETCH(QSize, window);
  QFETCH(int, grid_points);
  QFETCH(QSize, results);

  WindowFixture f;
  f.Start(screen);
  auto& w = f.W();
  QCOMPARE(f.S().state.ScaleX, scale_x);
  QCOMPARE(w.size(), window);
  QCOMPARE(w.pos(), QPoint(0, 0));
  // Shown, the layout must not push the window past the screen.
  w.show();
  QCOMPARE(w.size(), window);
  auto& form5 = *f.Windows().Form5;
  QCOMPARE(form5.size(), results);
  // Centred sideways: on 1024 the left edge is (1024 - 600) / 2 = 212, and on 512, where the
  // window fills the width, it is 0.
  QCOMPARE(form5.pos(), QPoint((screen.width() - results.width()) / 2, 20));
  QCOMPARE(form5.StringGrid1->font().pointSize(), grid_points);
  // The table and its button stay inside the window; a cut table can be scrolled sideways.
  QVERIFY(QRect(QPoint(), form5.size()).contains(form5.StringGrid1->geometry()));
  QVERIFY(QRect(QPoint(), form5.size()).contains(form5.Button1->geometry()));
  // Only a results window cut below its full 600 may show a sideways scroll bar; in the other rows
  // it must stay off.
  QCOMPARE(form5.StringGrid1->horizontalScrollBarPolicy(),
           results.width() < 600 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  // The script window opens beside the source picker, at the recent list, whatever the
  // screen's width.
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  auto& script = *f.Windows().Form4;
  script.show();
  QCOMPARE(script.pos(), QPoint(w.x() + w.ListBox1->mapTo(&w, QPoint(0, 0)).x(), 72));
  // On screen that is the recent list's edge, give or take the main window's frame.
  const int frame = w.geometry().x() - w.x();
  QVERIFY(std::abs(script.x() - w.ListBox1->mapToGlobal(QPoint(0, 0)).x()) <= frame);
  QVERIFY(script.x() > w.Panel1->mapToGlobal(QPoint(w.Panel1->width(), 0)).x());
}

void StartupTest::MinimumSizeKeepsCaptionsAndStatusLinesWhole() {
  WindowFixture f;
  f.Start();
  auto& w = f.W();
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  // Fills the recent list before measuring. All seven lines must be kept although they are
  // identical, because the last check asks for item 6.
  for (int line = 0; line < 7; ++line) AddRecent(f.S(), ToCp932("S:\\FILE.TXT"));
  QApplication::processEvents();
  // Qt limits a resize to the minimum size, so asking for 1x1 leaves the window at its smallest.
  // Everything below is measured in that state.
  w.resize(1, 1);
  QApplication::processEvents();
  const QSize minimum = w.size();
  QVERIFY2(minimum.width() > 1 && minimum.height() > 1, "the window has no minimum size");
  QCOMPARE(minimum, w.minimumSize());
  // It fits the smallest screen the program meets: 1024x768 at scale 2, less the taskbar.
  QVERIFY2(minimum.width() <= 512 && minimum.height() <= 360,
           qPrintable(QStringLiteral("%1x%2").arg(minimum.width()).arg(minimum.height())));

  const QRect window(QPoint(), w.size());
  // Checks that a widget lies fully inside the window and is at least text_width wide and one text
  // line high. A failed QVERIFY2 returns from the lambda only: the test is marked failed, but the
  // remaining widgets are still checked.
  auto whole = [&](QWidget* widget, int text_width) {
    const QRect shown(widget->mapTo(&w, QPoint()), widget->size());
    QVERIFY2(window.contains(shown), qPrintable(widget->objectName()));
    QVERIFY2(widget->width() >= text_width, qPrintable(widget->objectName()));
    QVERIFY2(widget->height() >= widget->fontMetrics().height(), qPrintable(widget->objectName()));
  };
  for (int i = 0; i < w.RadioGroup1->Count(); ++i) {
    QWidget* item = w.RadioGroup1->Item(i);
    // The name serves the failure message, which prints objectName(), so a cut mode button can be
    // told from the others.
    item->setObjectName(QStringLiteral("mode %1").arg(i));
    whole(item, item->sizeHint().width());
  }
  // The summary of a run of 9,999 files and 99 GB is never cut.
  const QString summary = QStringLiteral("9999 個 99,999,999,999 ﾊﾞｲﾄのファイルを");
  // The summary is measured in each label's own font and never set as its text, so the labels must
  // have this width even while they are empty.
  for (QLabel* line : {w.Label6, w.Label7, w.Label8, w.Label9}) {
    whole(line, line->fontMetrics().horizontalAdvance(summary));
  }
  for (QLabel* title : {w.Label1, w.Label2, w.Label5, w.Label10}) {
    whole(title, title->sizeHint().width());
  }
  for (QPushButton* button : {w.BtnCancel, w.BtnStart, w.BtnEnd}) {
    whole(button, button->fontMetrics().horizontalAdvance(button->text()));
  }
  whole(w.Panel2, 1);
  // The recent list still shows all seven lines.
  const QRect last = w.ListBox1->visualItemRect(w.ListBox1->item(6));
  QVERIFY(w.ListBox1->viewport()->rect().contains(last));
}

// Stands for input left by an earlier run. Start must empty it, or the old COPY line would still
// be there for the new session, and Close removes the file.
void StartupTest::LeftoverKeyboardInputIsEmptied() {
  WindowFixture f;
  TempDrives::Write(f.Tmp(), "COPY S:\\A.TXT D:\\\r\n");
  f.Start();
  QCOMPARE(std::filesystem::file_size(f.Tmp()), std::uintmax_t{0});
  f.Close();
  QVERIFY(!std::filesystem::exists(f.Tmp()));
}

void StartupTest::ProgramAtDriveRoot() {
  // P: is the program's folder itself.
  WindowFixture probe;
  // The probe is never started; it only lends its program folder. It is declared before f and so
  // destroyed after it, which keeps the folder in place for the whole run.
  platform::DriveMap only_p = {{'P', probe.Prog().string()}};
  WindowFixture f(only_p);
  f.Start(QSize(1024, 768), probe.Prog().string());
  QCOMPARE(Q(f.S().state.ExePath), QStringLiteral("P:\\"));
  QCOMPARE(Q(f.S().state.ExeDir), QStringLiteral("P:\\"));
  QCOMPARE(Q(f.W().DirectoryListBox1->Directory()), QStringLiteral("P:\\"));
  QVERIFY(std::filesystem::exists(probe.Prog() / "Sumbra.tmp"));
  f.Close();
  const platform::ProfileFile ini((probe.Prog() / "Sumbra.ini").string());
  QCOMPARE(Q(ini.ReadString("Directory", "Read", "")), QStringLiteral("P:\\"));
}

// The ways in which writing the settings at program end is made to fail. For kOverLong the file
// itself is writable, but it is larger than ProfileFile reads.
enum class Unwritable { kFolderInItsPlace, kReadOnly, kOverLong, kDiskFull };

void StartupTest::SettingsFileThatCannotBeWritten_data() {
  QTest::addColumn<Unwritable>("cause");
  QTest::newRow("folder in its place") << Unwritable::kFolderInItsPlace;
  QTest::newRow("read-only") << Unwritable::kReadOnly;
  QTest::newRow("longer than a read takes") << Unwritable::kOverLong;
  QTest::newRow("disk full") << Unwritable::kDiskFull;
}

void StartupTest::SettingsFileThatCannotBeWritten() {
  QFETCH(Unwritable, cause);
  WindowFixture f;
  // The filler alone is kMaxProfileFileBytes long, so with the 23 bytes before it the file is just
  // over the limit. It is all semicolons and adds no key.
  const std::string old_settings =
      cause == Unwritable::kOverLong
          ? "[Option]\r\nFileAttri=7\r\n" + std::string(platform::kMaxProfileFileBytes, ';')
          : "[Option]\r\nFileAttri=7\r\n";
  // Unmounts on every way out, including the early returns of QVERIFY and QSKIP. Declared after f,
  // it runs before the fixture is destroyed, so the mount is gone by then. An empty path means
  // nothing was mounted.
  struct Unmount {
    std::filesystem::path where;
    ~Unmount() {
      if (!where.empty()) ::umount2(where.c_str(), MNT_DETACH);
    }
  } unmount;
  switch (cause) {
    case Unwritable::kFolderInItsPlace:
      std::filesystem::create_directories(f.Ini());
      break;
    case Unwritable::kReadOnly:
      TempDrives::Write(f.Ini(), old_settings);
      // permissions() replaces the whole mode by default, so leaving out the write bits removes
      // them for everyone.
      std::filesystem::permissions(f.Ini(), std::filesystem::perms::owner_read |
                                                std::filesystem::perms::group_read |
                                                std::filesystem::perms::others_read);
      break;
    case Unwritable::kOverLong:
      TempDrives::Write(f.Ini(), old_settings);
      break;
    case Unwritable::kDiskFull: {
      // Mounting needs privileges, hence the skip. The mount hides whatever the folder held, so
      // the old settings are written after it, not before.
      if (::mount("tmpfs", f.Prog().c_str(), "tmpfs", 0, "size=64k") != 0) {
        QSKIP("cannot mount a small file system here");
      }
      unmount.where = f.Prog();
      TempDrives::Write(f.Ini(), old_settings);
      // Every block taken: the new settings file cannot get its first byte.
      int filler = ::open((f.Prog() / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
      QVERIFY(filler >= 0);
      const std::string block(4096, 'x');
      // Writes until the file system is full and write() returns -1. With 4 KiB pages, 64k is 16
      // blocks, one of them already used by the settings file, so the loop is short.
      while (::write(filler, block.data(), block.size()) > 0) {
      }
      ::close(filler);
      break;
    }
  }
  f.Start();
  // Written after Start, which would have emptied it. It shows that a failed settings write does
  // not stop Close from removing the file.
  TempDrives::Write(f.Tmp(), "COPY S:\\A.TXT D:\\\r\n");  // keyboard input saved meanwhile
  f.Close();

  QCOMPARE(CountShown(QStringLiteral("T:\\prog\\Sumbra.ini に書き込めません")), 1);
  // One box for the whole run: start-up read the same unwritable or over-long file and must not
  // have added a box of its own.
  QCOMPARE(ui::Dialogs::Shown().size(), std::size_t{1});
  QCOMPARE(ui::Dialogs::Shown().front().style, BoxStyle::Error);
  // The old settings stay as they were, and the keyboard input goes as at any end.
  if (cause == Unwritable::kFolderInItsPlace) {
    // In this case old_settings was never written, so the check is that the folder has not been
    // replaced by a file.
    QVERIFY(std::filesystem::is_directory(f.Ini()));
  } else {
    QVERIFY(TempDrives::Read(f.Ini()) == old_settings);
  }
  QVERIFY(!std::filesystem::exists(f.Tmp()));
}

void StartupTest::KeyboardInputFileThatCannotBeCreated() {
  WindowFixture f;
  // Opening a folder for writing fails, which makes start-up unable to create Sumbra.tmp.
  std::filesystem::create_directories(f.Tmp());  // a folder in the file's place
  f.Start();
  QCOMPARE(CountShown(QStringLiteral("ﾌｧｲﾙ T:\\prog\\Sumbra.tmp を作成できません")), 1);
  QCOMPARE(ui::Dialogs::Shown().front().style, BoxStyle::Error);
  // The rest of start-up still ran.
  QCOMPARE(f.W().BtnStart->text(), QStringLiteral("仮想置換(更新)開始"));
  QCOMPARE(Q(f.S().state.SrcDir), QStringLiteral("T:\\prog\\"));
  f.Close();
  // Shutdown is unaffected too: the settings are saved although the keyboard-input file never
  // existed.
  QVERIFY(std::filesystem::exists(f.Ini()));
}

void StartupTest::RefusedSettingsLineIsNoticed() {
  WindowFixture f;
  // Read shortened at the NUL, Vertial would be 0; refused, it is the default.
  using namespace std::string_literals;
  TempDrives::Write(f.Ini(), "[Option]\r\nFileAttri=7\r\n[Mode]\r\nVertial=0\0 1\r\n"s);
  f.Start();
  const QString notice =
      QStringLiteral("T:\\prog\\Sumbra.ini の 4 行目は制御文字を含むため読み込みません");
  // Comparing the whole list shows that this one line gave one notice and nothing else did.
  QCOMPARE(f.W().Notices(), QStringList({notice}));
  QCOMPARE(f.W().NoticeLabel->text(), notice);
  QVERIFY(ui::Dialogs::Shown().empty());  // told on the notice line, no box
  // Only the bad line is dropped. FileAttri=7 from the same file still counts, so the file as a
  // whole was not rejected.
  QCOMPARE(f.S().state.AttrMask, 7);
  QCOMPARE(f.S().state.VirtualMode, true);
}

QTEST_MAIN(StartupTest)
#include "startup_test.moc"

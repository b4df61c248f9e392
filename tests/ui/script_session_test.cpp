// Scripts driven from the main window: loading a file and keyboard input, the check pass
// and the run pass of one Start, PAUSE and resume, the end of a script, and Cancel in the
// script states, with the settings file and the keyboard-input file afterwards.
#include <QTest>
#include <QTimer>

#include "platform/profile.h"
#include "support/cp932_text.h"
#include "ui/script_window.h"
#include "window_fixture.h"

using namespace sumbra;
using namespace sumbra::testing;

namespace {

// Source S:\ and destination D:\ in real mode, with files of 10 bytes.
void StartReal(WindowFixture& f, std::initializer_list<const char*> names) {
  for (const char* name : names) TempDrives::Write(f.Drives().Src() / name, "0123456789");
  f.WriteIni("[Mode]\nVertial=0\n[Directory]\nRead=S:\\\nWrite=D:\\\n");
  f.Start();
}

// A script file of Shift-JIS lines ended by CR LF; returns its host path.
QString WriteScript(WindowFixture& f, const char* name, std::initializer_list<const char*> lines) {
  std::string bytes;
  for (const char* line : lines) bytes += ToCp932(line) + "\r\n";
  const auto path = f.Drives().Root() / name;
  TempDrives::Write(path, bytes);
  return QString::fromStdString(path.string());
}

void LoadScript(WindowFixture& f, const QString& host_path) {
  ui::Dialogs::SetNextFileName(host_path);
  f.W().MenuFR->trigger();
}

QStringList FileRows(Session& s) {
  QStringList rows;
  for (int row = 1; row < s.state.ResultRow; ++row) {
    if (!s.results.Cell(kDateColumn, row).empty()) rows << Q(s.results.Cell(kNameColumn, row));
  }
  return rows;
}

bool CopiedTo(WindowFixture& f, const char* name) {
  return std::filesystem::exists(f.Drives().Dst() / name);
}

// The interactive state as the end of a script or a Cancel leaves it.
void ExpectInteractive(WindowFixture& f) {
  auto& w = f.W();
  const RunState& st = f.S().state;
  QVERIFY(!st.ScriptMode);
  QVERIFY(!st.KeyInput);
  QVERIFY(!st.ShowInputAgain);
  QCOMPARE(w.RadioGroup1->ItemIndex(), 0);
  QVERIFY(w.RadioGroup1->isEnabled());
  QVERIFY(w.MenuFR->isEnabled());
  QVERIFY(w.MenuFK->isEnabled());
  QCOMPARE(Q(st.OpName), QStringLiteral("置換(更新)"));
  QCOMPARE(w.BtnStart->text(), Q(st.VirtualPrefix) + QStringLiteral("置換(更新)開始"));
  QVERIFY(w.Label8->text().isEmpty());
  QVERIFY(w.Label9->text().isEmpty());
  QVERIFY(!f.Windows().Form4->isVisible());
}

}  // namespace

class ScriptSessionTest : public QObject {
  Q_OBJECT

 private slots:
  void WholeSessionWithAPause();
  void CancelledOpenDialogStillEntersScriptMode();
  void FailedCheckOnlyChecks();
  void EditedFileIsOfferedForSavingBeforeItRuns();
  void CancelDropsThePause();
  void CancelDuringAScriptPassWaitsForThePass();
  void KeyboardInputStates();
  void KeyboardInputThatCannotBeSavedStaysLoaded();
  void AnotherFileTakesOverThePendingPause();
  void AfterAFinishedScriptTheNextFileRunsWithoutACheck();
  void EditedKeyboardInputNeverResumesAfterItsPause();
  void EditedFileIsOfferedForSavingAtProgramEnd();
};

void ScriptSessionTest::WholeSessionWithAPause() {
  WindowFixture f;
  StartReal(f, {"A.TXT", "B.TXT"});
  auto& w = f.W();
  const RunState& st = f.S().state;
  const QString script =
      WriteScript(f, "控え.TXT",
                  {"REM 控えを取る", "COPY S:\\A.TXT D:\\", "PAUSE", "COPY S:\\B.TXT D:\\", "END"});
  LoadScript(f, script);
  QVERIFY(st.ScriptMode);
  QVERIFY(!st.KeyInput);
  QCOMPARE(w.BtnStart->text(), QStringLiteral("ﾌｧｲﾙ実行開始"));
  QVERIFY(!w.MenuFK->isEnabled());
  QVERIFY(!w.MenuME->isEnabled());
  QVERIFY(!w.RadioGroup1->isEnabled());
  QVERIFY(w.MenuFR->isEnabled());
  QCOMPARE(w.Label8->text(), QStringLiteral("ファイルを実行します"));
  QCOMPARE(w.Label8->palette().color(QPalette::Window),
           w.palette().color(QPalette::HighlightedText));
  auto& memo = *f.Windows().Form4->Memo1;
  QCOMPARE(memo.toPlainText().split('\n').value(0), QStringLiteral("REM 控えを取る"));

  // One Start checks and runs up to the PAUSE.
  w.BtnStart->click();
  QVERIFY(st.ScriptChecked);
  QVERIFY(st.PauseRemaining > 0);
  QVERIFY(CopiedTo(f, "A.TXT"));
  QVERIFY(!CopiedTo(f, "B.TXT"));
  QVERIFY(st.ScriptMode);
  QCOMPARE(w.BtnStart->text(), QStringLiteral("ﾌｧｲﾙ実行開始"));
  QVERIFY(f.Windows().Form5->isVisible());
  QVERIFY(w.MenuOD->isEnabled());

  // The next Start goes on after the PAUSE and ends the script.
  w.BtnStart->click();
  QVERIFY(CopiedTo(f, "B.TXT"));
  QCOMPARE(st.PauseRemaining, 0);
  QCOMPARE(FileRows(f.S()), QStringList({"S:\\A.TXT", "S:\\B.TXT"}));
  ExpectInteractive(f);
  QCOMPARE(CountShown(QStringLiteral("書込ﾄﾞﾗｲﾌﾞ･ﾃﾞｨﾚｸﾄﾘｰの再確認")), 0);
  // Loaded and run unedited: no save prompt.
  for (const auto& shown : ui::Dialogs::Shown()) {
    QVERIFY(!shown.file_dialog || shown.text == QStringLiteral("ファイルの読込"));
  }

  w.BtnEnd->click();
  f.Close();
  QVERIFY(!std::filesystem::exists(f.Tmp()));
  const platform::ProfileFile ini(f.Ini().string());
  QCOMPARE(ini.ReadInteger("Option", "FileAttri", -1), 32);
  QCOMPARE(ini.ReadInteger("Mode", "Vertial", -1), 0);
  // The script's commands set the source and destination folders last.
  QCOMPARE(Q(ini.ReadString("Directory", "Read", "")), QStringLiteral("S:\\"));
  QCOMPARE(Q(ini.ReadString("Directory", "Write", "")), QStringLiteral("D:\\"));
}

void ScriptSessionTest::CancelledOpenDialogStillEntersScriptMode() {
  WindowFixture f;
  StartReal(f, {});
  auto& w = f.W();
  w.MenuFR->trigger();  // no file name queued: the dialog is cancelled
  QVERIFY(f.S().state.ScriptMode);
  QVERIFY(f.Windows().Form4->isVisible());
  QVERIFY(f.Windows().Form4->windowTitle().isEmpty());
  QVERIFY(f.Windows().Form4->Memo1->toPlainText().isEmpty());
  QCOMPARE(w.BtnStart->text(), QStringLiteral("ﾌｧｲﾙ実行開始"));
  w.MenuMV->trigger();
  QCOMPARE(w.BtnStart->text(), QStringLiteral("仮想ﾌｧｲﾙ実行開始"));
}

void ScriptSessionTest::FailedCheckOnlyChecks() {
  WindowFixture f;
  StartReal(f, {"A.TXT"});
  auto& w = f.W();
  LoadScript(f, WriteScript(f, "BAD.TXT", {"COPY S:\\A.TXT D:\\", "FROB X Y"}));
  const auto boxes_before = ui::Dialogs::Shown().size();
  w.BtnStart->click();
  QVERIFY(ui::Dialogs::Shown().size() > boxes_before);  // the check told what is wrong
  QVERIFY(!f.S().state.ScriptChecked);
  QVERIFY(!CopiedTo(f, "A.TXT"));
  QVERIFY(f.S().state.ScriptMode);
  QVERIFY(f.Windows().Form4->isVisible());
  QVERIFY(!f.Windows().Form5->isVisible());
}

void ScriptSessionTest::EditedFileIsOfferedForSavingBeforeItRuns() {
  WindowFixture f;
  StartReal(f, {"A.TXT", "B.TXT"});
  auto& w = f.W();
  const QString script = WriteScript(f, "EDIT.TXT", {"COPY S:\\A.TXT D:\\"});
  LoadScript(f, script);
  auto& memo = *f.Windows().Form4->Memo1;
  memo.setFocus();
  QTest::keyClick(&memo, Qt::Key_End, Qt::ControlModifier);
  QTest::keyClick(&memo, Qt::Key_Return);
  QTest::keyClicks(&memo, QStringLiteral("COPY S:\\B.TXT D:\\"));
  // The check pass hides the window, which asks where to save; the run pass follows.
  ui::Dialogs::SetNextFileName(script);
  w.BtnStart->click();
  QCOMPARE(TempDrives::Read(script.toStdString()),
           std::string("COPY S:\\A.TXT D:\\\r\nCOPY S:\\B.TXT D:\\\r\n"));
  QVERIFY(CopiedTo(f, "A.TXT"));
  QVERIFY(CopiedTo(f, "B.TXT"));
  ExpectInteractive(f);
}

void ScriptSessionTest::CancelDropsThePause() {
  WindowFixture f;
  StartReal(f, {"A.TXT", "B.TXT"});
  auto& w = f.W();
  w.RadioGroup1->Item(4)->click();  // the mode before the script does not come back
  LoadScript(f, WriteScript(f, "P.TXT", {"COPY S:\\A.TXT D:\\", "PAUSE", "COPY S:\\B.TXT D:\\"}));
  w.BtnStart->click();
  QVERIFY(f.S().state.PauseRemaining > 0);
  w.BtnCancel->click();
  QCOMPARE(f.S().state.PauseRemaining, 0);
  ExpectInteractive(f);
  QVERIFY(f.S().state.DesUnconfirmed);
  QVERIFY(w.Panel2->isVisibleTo(&w));
  // Start is an interactive run again, in update mode: B.TXT is not in D:\, so nothing.
  w.BtnStart->click();
  QVERIFY(!CopiedTo(f, "B.TXT"));
}

void ScriptSessionTest::CancelDuringAScriptPassWaitsForThePass() {
  WindowFixture f;
  StartReal(f, {"A.TXT", "B.TXT", "C.TXT", "D.TXT", "E.TXT"});
  auto& w = f.W();
  LoadScript(f, WriteScript(f, "ALL.TXT", {"COPY S:\\*.TXT D:\\", "COPY S:\\A.TXT D:\\SUB\\"}));
  bool probed = false;
  QTimer clicker;
  clicker.setInterval(0);
  connect(&clicker, &QTimer::timeout, [&] {
    if (probed || FileRows(f.S()).size() < 2) return;
    probed = true;
    w.BtnCancel->click();
    // The pass in hand keeps its folders and its mode until it has stopped.
    const RunState& st = f.S().state;
    QVERIFY(st.ScriptMode);
    QVERIFY(st.CopyStep);
    QCOMPARE(Q(st.SrcDir), QStringLiteral("S:\\"));
    QCOMPARE(Q(st.DesDir), QStringLiteral("D:\\"));
  });
  clicker.start();
  w.BtnStart->click();
  clicker.stop();
  QVERIFY(probed);
  QCOMPARE(FileRows(f.S()), QStringList({"S:\\A.TXT", "S:\\B.TXT"}));
  QVERIFY(!CopiedTo(f, "C.TXT"));
  ExpectInteractive(f);
}

void ScriptSessionTest::KeyboardInputStates() {
  WindowFixture f;
  StartReal(f, {"A.TXT"});
  auto& w = f.W();
  auto& form4 = *f.Windows().Form4;
  w.MenuMV->trigger();  // virtual
  w.MenuFK->trigger();
  const RunState& st = f.S().state;
  QVERIFY(st.ScriptMode && st.KeyInput && st.ScriptChecked);
  QCOMPARE(w.BtnStart->text(), QStringLiteral("仮想実行開始"));
  QVERIFY(!w.MenuFR->isEnabled());
  QVERIFY(w.MenuFK->isEnabled());
  QCOMPARE(w.Label8->text(), QStringLiteral("ｷｰﾎﾞｰﾄﾞ入力を実行します"));
  QVERIFY(form4.isVisible());

  form4.Memo1->setFocus();
  QTest::keyClicks(form4.Memo1, QStringLiteral("COPY S:\\A.TXT D:\\"));
  QVERIFY(form4.Modified());
  w.BtnStart->click();
  QVERIFY(st.ShowInputAgain);
  QCOMPARE(w.BtnStart->text(), QStringLiteral("入力画面再表示"));
  QCOMPARE(FileRows(f.S()), QStringList({"S:\\A.TXT"}));
  QVERIFY(!CopiedTo(f, "A.TXT"));  // virtual
  // Toggling virtual mode keeps the re-show caption.
  w.MenuMV->trigger();
  QCOMPARE(w.BtnStart->text(), QStringLiteral("入力画面再表示"));
  w.MenuMV->trigger();

  // The next Start only shows the input again.
  form4.hide();
  const int rows = f.S().state.ResultRow;
  w.BtnStart->click();
  QVERIFY(form4.isVisible());
  QVERIFY(!st.ShowInputAgain);
  QCOMPARE(w.BtnStart->text(), QStringLiteral("仮想実行開始"));
  QCOMPARE(f.S().state.ResultRow, rows);

  // Cancel keeps the typed lines for the next keyboard input, in Shift-JIS with CR LF.
  QTest::keyClick(form4.Memo1, Qt::Key_End, Qt::ControlModifier);
  QTest::keyClick(form4.Memo1, Qt::Key_Return);
  TypeText(form4.Memo1, QStringLiteral("REM 終わり"));
  w.BtnCancel->click();
  QCOMPARE(TempDrives::Read(f.Tmp()), "COPY S:\\A.TXT D:\\\r\n" + ToCp932("REM 終わり") + "\r\n");
  ExpectInteractive(f);
  // No save prompt for keyboard input.
  for (const auto& shown : ui::Dialogs::Shown()) QVERIFY(!shown.file_dialog);

  w.MenuFK->trigger();
  QCOMPARE(form4.Memo1->toPlainText(), QStringLiteral("COPY S:\\A.TXT D:\\\nREM 終わり"));
}

void ScriptSessionTest::KeyboardInputThatCannotBeSavedStaysLoaded() {
  WindowFixture f;
  StartReal(f, {});
  auto& w = f.W();
  w.MenuFK->trigger();
  // A folder where the file was: the lines cannot be written back.
  std::filesystem::remove(f.Tmp());
  std::filesystem::create_directories(f.Tmp());
  w.BtnCancel->click();
  QCOMPARE(CountShown(QStringLiteral("ﾌｧｲﾙ T:\\prog\\Sumbra.tmp を作成できません")), 1);
  const RunState& st = f.S().state;
  QCOMPARE(st.StopFlag, kStop);
  QVERIFY(st.ScriptMode);
  QVERIFY(st.KeyInput);
  QVERIFY(!w.MenuFR->isEnabled());
}

// The pause point belongs to the run, not to the file: a file loaded while a pause is pending
// resumes at the old line index with the old count.
void ScriptSessionTest::AnotherFileTakesOverThePendingPause() {
  WindowFixture f;
  StartReal(f, {"A.TXT", "B.TXT", "C.TXT", "D.TXT", "E.TXT"});
  auto& w = f.W();
  LoadScript(f, WriteScript(f, "P.TXT", {"COPY S:\\A.TXT D:\\", "PAUSE", "COPY S:\\B.TXT D:\\"}));
  w.BtnStart->click();
  QVERIFY(f.S().state.PauseRemaining > 0);
  LoadScript(f, WriteScript(f, "Q.TXT",
                            {"COPY S:\\C.TXT D:\\", "COPY S:\\D.TXT D:\\", "COPY S:\\E.TXT D:\\"}));
  QVERIFY(f.S().state.ScriptChecked);
  w.BtnStart->click();
  QVERIFY(!CopiedTo(f, "B.TXT"));
  QVERIFY(!CopiedTo(f, "C.TXT"));
  QVERIFY(!CopiedTo(f, "D.TXT"));
  QVERIFY(CopiedTo(f, "E.TXT"));
  ExpectInteractive(f);
}

// A script that ran to its end leaves the check done: the next file, loaded unedited, goes
// straight to its run pass, whose lines are checked as they are reached.
void ScriptSessionTest::AfterAFinishedScriptTheNextFileRunsWithoutACheck() {
  WindowFixture f;
  StartReal(f, {"A.TXT", "B.TXT"});
  auto& w = f.W();
  LoadScript(f, WriteScript(f, "OK.TXT", {"COPY S:\\A.TXT D:\\"}));
  w.BtnStart->click();
  QVERIFY(CopiedTo(f, "A.TXT"));
  ExpectInteractive(f);
  QVERIFY(f.S().state.ScriptChecked);

  LoadScript(f, WriteScript(f, "BAD.TXT", {"COPY S:\\B.TXT D:\\", "FROB X Y"}));
  QVERIFY(f.S().state.ScriptChecked);
  w.BtnStart->click();
  QVERIFY(CopiedTo(f, "B.TXT"));
  const Session& s = f.S();
  QCOMPARE(Q(s.results.Cell(kNameColumn, s.state.ResultRow - 1)).left(4), QStringLiteral("2行目:"));
  ExpectInteractive(f);
  QVERIFY(!f.S().state.ScriptChecked);
}

// Typed input keeps its modified mark, so every Start checks it first; the check pass uses up
// the pause point and the run pass starts again at line 1.
void ScriptSessionTest::EditedKeyboardInputNeverResumesAfterItsPause() {
  WindowFixture f;
  StartReal(f, {"A.TXT", "B.TXT"});
  auto& w = f.W();
  auto& form4 = *f.Windows().Form4;
  w.MenuFK->trigger();
  form4.Memo1->setFocus();
  for (const char* line : {"COPY S:\\A.TXT D:\\", "PAUSE", "COPY S:\\B.TXT D:\\"}) {
    QTest::keyClicks(form4.Memo1, QString::fromLatin1(line));
    QTest::keyClick(form4.Memo1, Qt::Key_Return);
  }
  QVERIFY(form4.Modified());
  for (int round = 0; round < 2; ++round) {
    std::filesystem::remove(f.Drives().Dst() / "A.TXT");
    w.BtnStart->click();
    QVERIFY2(CopiedTo(f, "A.TXT"), qPrintable(QString::number(round)));
    QVERIFY(!CopiedTo(f, "B.TXT"));
    QVERIFY(f.S().state.PauseRemaining > 0);
    QVERIFY(form4.Modified());
    QCOMPARE(w.BtnStart->text(), QStringLiteral("入力画面再表示"));
    w.BtnStart->click();  // shows the input again
    QCOMPARE(w.BtnStart->text(), QStringLiteral("実行開始"));
  }
}

// Closing the program with an edited script file on screen does not lose the edit.
void ScriptSessionTest::EditedFileIsOfferedForSavingAtProgramEnd() {
  WindowFixture f;
  StartReal(f, {});
  auto& w = f.W();
  const QString script = WriteScript(f, "END.TXT", {"REM A"});
  LoadScript(f, script);
  auto& memo = *f.Windows().Form4->Memo1;
  memo.setFocus();
  QTest::keyClick(&memo, Qt::Key_End, Qt::ControlModifier);
  QTest::keyClick(&memo, Qt::Key_Return);
  QTest::keyClicks(&memo, QStringLiteral("REM B"));
  ui::Dialogs::SetNextFileName(script);
  w.BtnEnd->click();
  QCOMPARE(TempDrives::Read(script.toStdString()), std::string("REM A\r\nREM B\r\n"));
  f.Close();
  QVERIFY(std::filesystem::exists(f.Ini()));
}

QTEST_MAIN(ScriptSessionTest)
#include "script_session_test.moc"
